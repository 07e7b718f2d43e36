// Painting the screen model on a terminal: differences against a shadow of
// the terminal's cells, cursor addressing, colours as SGR, code page 852
// glyphs in the terminal's codeset.
#include "platform/terminal_view.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>


namespace platform {

namespace {

constexpr std::uint8_t default_attr = 0x07;  // light grey on black: the terminal's own colours
constexpr Cell blank{' ', default_attr};

int digits(int n) {
  int d = 1;
  while (n >= 10) n /= 10, ++d;
  return d;
}

void append_number(int n, std::string& out) {
  char digits[12];
  int len = 0;
  do {
    digits[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (len > 0) out += digits[--len];
}

}  // namespace

int TerminalView::first_model_line(const TextScreen& model, TerminalSize size) const {
  if (size.lines >= TextScreen::lines) return 0;
  return std::max(0, model.cursor_y - (size.lines - 1));
}

// Moving right along the row to a changed cell, over cells the terminal
// already shows: rewriting them (when they are in the current colours) or a
// cursor-forward is often shorter than addressing the cell. The shortest wins.
void TerminalView::move_along(int row, int column, const Cell* shown, std::string& frame) {
  if (row != row_ || column_ < 0 || column <= column_) {
    move_to(row, column, frame);
    return;
  }
  const int gap = column - column_;
  const std::size_t address = 4 + static_cast<std::size_t>(digits(row + 1) + digits(column + 1));
  const std::size_t forward = gap == 1 ? 3 : 3 + static_cast<std::size_t>(digits(gap));
  std::size_t rewrite = 0;
  for (int c = column_; c < column && rewrite <= address; ++c) {
    const Cell& cell = shown[c];
    // A control's picture may be drawn wide: such a cell is always addressed.
    if (cell.attr != attr_ || cell.ch < 0x20 || cell.ch == 0x7F) {
      rewrite = address + 1;
      break;
    }
    rewrite += charset_.glyph(cell.ch).size();
  }
  if (rewrite <= forward && rewrite <= address) {
    for (int c = column_; c < column; ++c) frame += charset_.glyph(shown[c].ch);
    column_ = column;
  } else if (forward < address) {
    frame += "\x1b[";
    if (gap > 1) append_number(gap, frame);
    frame += 'C';
    column_ = column;
  } else {
    move_to(row, column, frame);
  }
}

void TerminalView::move_to(int row, int column, std::string& frame) {
  if (row == row_ && column == column_) return;
  frame += "\x1b[";
  append_number(row + 1, frame);
  frame += ';';
  append_number(column + 1, frame);
  frame += 'H';
  row_ = row;
  column_ = column;
}

void TerminalView::set_attribute(std::uint8_t attr, std::string& frame) {
  if (attr == attr_) return;
  attr_ = attr;
  if (attr == default_attr) {
    frame += "\x1b[0m";
    return;
  }
  // The PC numbers its colours blue-green-red, SGR red-green-blue.
  static constexpr int sgr_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;  // bit 7 (blink) is not shown
  frame += "\x1b[0;";
  append_number((fg & 8 ? 90 : 30) + sgr_colour[fg & 7], frame);
  frame += ';';
  append_number(40 + sgr_colour[bg], frame);
  frame += 'm';
}

void TerminalView::put_glyph(std::uint8_t ch, std::string& frame) {
  frame += charset_.glyph(ch);
  ++column_;
  // In the last column the terminal holds a pending wrap; and a control's
  // picture may be drawn wide by some terminals. Either way, address the next
  // cell afresh.
  if (column_ >= size_.columns || ch < 0x20 || ch == 0x7F) column_ = -1;
}

void TerminalView::draw(const TextScreen& model, TerminalSize size, std::string& frame) {
  size.columns = std::max(size.columns, 1);
  size.lines = std::max(size.lines, 1);
  const std::size_t start = frame.size();
  frame += "\x1b[?25l";  // no cursor flying about while the frame is drawn
  const std::size_t body = frame.size();

  if (!shadow_valid_ || size != size_) {
    size_ = size;
    frame += "\x1b[0m\x1b[H\x1b[2J";
    for (auto& row : shadow_) std::fill(std::begin(row), std::end(row), blank);
    shadow_valid_ = true;
    row_ = column_ = 0;
    attr_ = default_attr;
  }

  const int rows = std::min(size.lines, TextScreen::lines);
  const int columns = std::min(size.columns, TextScreen::columns);
  const int first = first_model_line(model, size);
  for (int r = 0; r < rows; ++r) {
    const Cell* want = model.line(first + r);
    Cell* shown = shadow_[r];
    int trailing_blanks = columns;  // from here to the end of the row everything is blank
    while (trailing_blanks > 0 && want[trailing_blanks - 1] == blank) --trailing_blanks;
    for (int c = 0; c < columns; ++c) {
      if (shown[c] == want[c]) continue;
      move_along(r, c, shown, frame);
      if (c >= trailing_blanks) {
        set_attribute(default_attr, frame);
        frame += "\x1b[K";  // erase to the end of the line
        std::fill(shown + c, shown + columns, blank);
        break;
      }
      set_attribute(want[c].attr, frame);
      put_glyph(want[c].ch, frame);
      shown[c] = want[c];
    }
  }

  const int cursor_row = std::clamp(model.cursor_y - first, 0, rows - 1);
  const int cursor_column = std::clamp(model.cursor_x, 0, size.columns - 1);
  move_to(cursor_row, cursor_column, frame);
  if (bell_pending_) {
    frame += '\a';
    bell_pending_ = false;
  }
  if (frame.size() == body) {
    frame.resize(start);  // nothing changed: no frame at all
  } else {
    frame += "\x1b[?25h";
  }
}

void TerminalView::leave(const TextScreen& model, std::string& frame) {
  const int rows = std::min(size_.lines, TextScreen::lines);
  const int first = first_model_line(model, size_);
  int row = std::clamp(model.cursor_y - first, 0, rows - 1);
  int column = std::clamp(model.cursor_x, 0, size_.columns - 1);
  for (int r = rows - 1; r > row; --r) {
    const Cell* l = model.line(first + r);
    if (std::any_of(l, l + TextScreen::columns, [](const Cell& c) { return c.ch != ' '; })) {
      // Content below the cursor: the shell continues under it.
      row = r + 1;
      column = 0;
      break;
    }
  }
  row_ = column_ = -1;
  if (row == rows) {
    move_to(rows - 1, 0, frame);
    frame += "\r\n";  // the last row is taken: the shell may scroll now, we are done
  } else {
    move_to(row, column, frame);
  }
  frame += reset_sequence();
  attr_ = default_attr;
}

}  // namespace platform

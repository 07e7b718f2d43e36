// Painting the screen model on a terminal: differences against a shadow of
// the terminal's cells, cursor addressing, colours as SGR, code page 852
// glyphs in the terminal's codeset.
#include "platform/core/terminal_view.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

constexpr Cell blank{' ', default_attr};

int digits(int n) {
  int d = 1;
  while (n >= 10) n /= 10, ++d;
  return d;
}

void append_number(int n, std::string& out) {
  char text[11];
  out.append(text, std::to_chars(text, text + sizeof text, n).ptr);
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

void TerminalView::paint_row(int r, const Cell* want, int columns, std::string& frame) {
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

// Line feeds on the terminal's last row scroll the whole terminal up, which
// is what puts the top rows into its scrollback. Below the model's 25 lines a
// taller terminal is blank, so its scrolling moves nothing else.
void TerminalView::feed_lines(int n, int rows, std::string& frame) {
  move_to(size_.lines - 1, 0, frame);
  set_attribute(default_attr, frame);  // the new rows come in blank, in the terminal's colours
  frame.append(static_cast<std::size_t>(n), '\n');
  for (int r = 0; r < rows; ++r)
    if (r + n < rows)
      std::copy(std::begin(shadow_[r + n]), std::end(shadow_[r + n]), std::begin(shadow_[r]));
    else
      std::fill(std::begin(shadow_[r]), std::end(shadow_[r]), blank);
}

// The model's lines moved up past the terminal's top row (from line number
// `from` to `to` at the top): the terminal scrolls too, each line painted
// as the model holds it just before it leaves the top, so that the
// scrollback keeps what a console scrolling line by line would have left,
// lines the terminal never showed included. A line the model no longer
// holds (bulk output, more than its history between two frames) does not go
// there at all, not even as the terminal last showed it, which may be an
// older state of it: the scrollback skips from the lines before to the first
// one still held, and those lost between are lost whole. Nor do the lines
// that a scrollback of known depth would lose to the ones after them.
void TerminalView::scroll_terminal(const TextScreen& model, std::uint64_t from, std::uint64_t to, int rows, int columns,
                                   std::string& frame) {
  std::uint64_t next = std::max(from, model.oldest_held());
  if (scrollback_ > 0 && to - next > scrollback_) next = to - scrollback_;
  while (next < to) {
    const int n = static_cast<int>(std::min<std::uint64_t>(to - next, static_cast<std::uint64_t>(rows)));
    for (int r = 0; r < n; ++r) paint_row(r, model.numbered_line(next + static_cast<std::uint64_t>(r)), columns, frame);
    feed_lines(n, rows, frame);
    next += static_cast<std::uint64_t>(n);
  }
}

// A repaint of a terminal whose contents are unknown: each row erased on its
// own. Never an erase of the whole screen, which many terminals (tmux, and
// others) take for the screen's leaving it and copy into their scrollback.
void TerminalView::erase_rows(std::string& frame) {
  set_attribute(default_attr, frame);
  for (int r = 0; r < size_.lines; ++r) {
    move_to(r, 0, frame);
    frame += "\x1b[2K";
  }
}

// A window grown taller: tmux, xterm and VTE-based terminals take the last
// lines of their scrollback back onto the screen, above what it showed, and
// move the cursor down with them, so the last frame's top row is now k rows
// down, k being what the scrollback had to give, which no terminal tells.
// That row is row_ rows above the cursor. The repaint shows `above` model
// lines more above it (a window shorter than the model grew): those are the
// last lines the terminal scrolled off, so that many may stay on the screen.
// From that row, lines - 1 - above line feeds reach the last row and then
// scroll k - above rows more (none when k is no more) back into the
// scrollback. A terminal that took nothing back has its cursor where the
// frame left it: the line feeds only bring it down, and no row leaves the top.
void TerminalView::give_back_pulled_rows(int lines, int above, std::string& frame) {
  if (row_ < 0) return;  // the cursor's place is unknown
  if (row_ > 0) {
    frame += "\x1b[";
    append_number(row_, frame);
    frame += 'A';
  }
  set_attribute(default_attr, frame);  // rows scrolled in are blank, in the terminal's colours
  frame.append(static_cast<std::size_t>(std::max(lines - 1 - above, 0)), '\n');
  row_ = column_ = -1;
}

void TerminalView::draw(const TextScreen& model, TerminalSize size, std::string& frame) {
  size.columns = std::max(size.columns, 1);
  size.lines = std::max(size.lines, 1);
  const std::size_t start = frame.size();
  frame += "\x1b[?25l";  // no cursor flying about while the frame is drawn
  const std::size_t body = frame.size();

  const int rows = std::min(size.lines, TextScreen::lines);
  const int columns = std::min(size.columns, TextScreen::columns);
  const int first = first_model_line(model, size);
  const std::uint64_t top = model.scroll_count() + static_cast<std::uint64_t>(first);

  if (!shadow_valid_ || size != size_) {
    // The model line the terminal's top row shows once the window has taken
    // its new size: the last frame's top, or a later one where a shorter
    // window pushed rows into the scrollback to keep the cursor's row in it;
    // after a suspension, none (the frame was taken off), and the last
    // frame's lines are to come from its top on.
    std::uint64_t shown = top_;
    if (resumed_) {
      // From the shell's cursor, a line feed fewer than the window has rows
      // reaches the last row and scrolls as many rows as were above it.
      row_ = column_ = attr_ = -1;
      set_attribute(default_attr, frame);
      frame.append(static_cast<std::size_t>(size.lines - 1), '\n');
      resumed_ = false;
    } else if (painted_ && size.lines < size_.lines && row_ > size.lines - 1) {
      shown += static_cast<std::uint64_t>(row_ - (size.lines - 1));
    } else if (painted_ && size.lines > size_.lines && size.columns >= size_.columns) {
      // Not when it narrowed too: tmux rewraps the lines of a narrower
      // window, and the cursor's distance from the top row is no longer the
      // frame's.
      give_back_pulled_rows(
          size.lines, model.clear_count() == clears_seen_ && top_ > top ? static_cast<int>(top_ - top) : 0, frame);
    }
    size_ = size;
    if (!painted_) {
      // The program's start: its screen replaces what the shell showed,
      // which the terminal keeps in its scrollback.
      frame += "\x1b[0m\x1b[H\x1b[2J";
      row_ = column_ = 0;
      attr_ = default_attr;
    } else {
      row_ = column_ = attr_ = -1;
      erase_rows(frame);
    }
    // The keypad's keys as keys of their own (Enter, digits, operators), not
    // as the main keyboard's: see keypad_sequence.
    frame += keypad_sequence();
    for (auto& row : shadow_) std::fill(std::begin(row), std::end(row), blank);
    shadow_valid_ = true;
    // What the model scrolled since the last frame (output still running
    // when the window changed) goes into the scrollback as any scroll does,
    // from the top row on, before the repaint covers it.
    if (painted_ && model.clear_count() == clears_seen_ && top > shown)
      scroll_terminal(model, shown, top, rows, columns, frame);
    painted_ = true;
  } else if (model.clear_count() == clears_seen_ && top > top_) {
    scroll_terminal(model, top_, top, rows, columns, frame);
  }
  top_ = top;
  clears_seen_ = model.clear_count();

  for (int r = 0; r < rows; ++r) paint_row(r, model.line(first + r), columns, frame);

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

TerminalView::ShellCursor TerminalView::shell_cursor(const TextScreen& model) const {
  const int rows = std::min(size_.lines, TextScreen::lines);
  const int first = first_model_line(model, size_);
  const int row = std::clamp(model.cursor_y - first, 0, rows - 1);
  for (int r = rows - 1; r > row; --r) {
    const Cell* l = model.line(first + r);
    if (std::any_of(l, l + TextScreen::columns, [](const Cell& c) { return c.ch != ' '; })) {
      // Content below the cursor: the shell continues under it.
      return {r + 1, 0};
    }
  }
  return {row, std::clamp(model.cursor_x, 0, size_.columns - 1)};
}

void TerminalView::leave(const TextScreen& model, std::string& frame) {
  const int rows = std::min(size_.lines, TextScreen::lines);
  const auto [row, column] = shell_cursor(model);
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

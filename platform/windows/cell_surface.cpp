// The integer programs' screen on the Windows console: the screen model
// drawn as cells of the console's screen buffer (WriteConsoleOutputW), only
// the rows that changed.
#include "platform/windows/cell_surface.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/core/cp852.hpp"

namespace platform::windows {

namespace {

// The screen model drawn on the console's screen buffer. The model's rows
// are painted into an area of the buffer's rows, at most 80 columns by 25
// lines, as many as the console's window shows; on a shorter window, the
// model's lines that keep the cursor's line and those above it in view.
// When the model scrolls, the area moves down the buffer (scrolling the
// buffer's contents up when it is full) and the lines leaving its top stay
// above it, where the console keeps what scrolled out of its window.
class CellSurface final : public ScreenSurface {
 public:
  explicit CellSurface(HANDLE out) : out_(out) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(out_, &info)) {
      // The console's own colours show the model's light grey on black.
      own_attr_ = info.wAttributes;
      top_ = info.srWindow.Top;
    }
  }

  void ring_bell() override { bell_ = true; }

  void draw(const TextScreen& model) override {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out_, &info)) return;
    const int width = info.srWindow.Right - info.srWindow.Left + 1;
    const int height = info.srWindow.Bottom - info.srWindow.Top + 1;
    const int columns = std::clamp(std::min(width, static_cast<int>(info.dwSize.X)), 1, TextScreen::columns);
    const int rows = std::clamp(height, 1, TextScreen::lines);
    buffer_rows_ = info.dwSize.Y;
    buffer_columns_ = info.dwSize.X;
    if (columns != columns_ || rows != rows_) {
      columns_ = columns;
      rows_ = rows;
      top_ = std::min(top_, buffer_rows_ - rows_);
      valid_ = false;
    }
    const int first = std::clamp(model.cursor_y - rows_ + 1, 0, TextScreen::lines - rows_);
    const std::uint64_t origin = model.scroll_count() + static_cast<std::uint64_t>(first);
    if (!valid_ || model.clear_count() != clears_ || origin < origin_) {
      valid_ = false;
    } else if (origin > origin_) {
      advance(model, origin - origin_);
    }
    origin_ = origin;
    clears_ = model.clear_count();
    if (!valid_) {
      shadow_.assign(static_cast<std::size_t>(rows_ * columns_), CHAR_INFO{});
      shown_.assign(static_cast<std::size_t>(rows_), false);
      valid_ = true;
      follow_ = true;  // the whole window is the program's now, as a cleared terminal is
      blank_rows(top_, top_ + rows_);
    }
    for (int r = 0; r < rows_; ++r) paint_row(top_ + r, model.line(first + r), r);
    show_area(info);
    const int cy = model.cursor_y - first;
    const int cx = std::min(model.cursor_x, columns_ - 1);
    SetConsoleCursorPosition(out_, COORD{static_cast<SHORT>(cx), static_cast<SHORT>(top_ + cy)});
    if (bell_) {
      DWORD written = 0;
      WriteConsoleW(out_, L"\a", 1, &written, nullptr);
      bell_ = false;
    }
  }

  // The cursor for the shell: at the model's cursor, or at the start of the
  // row below the model's text when there is some below the cursor.
  void leave(const TextScreen& model) override {
    if (rows_ == 0) return;
    const int first = std::clamp(model.cursor_y - rows_ + 1, 0, TextScreen::lines - rows_);
    int last = -1;
    for (int y = first; y < first + rows_; ++y)
      if (!model.text(y).empty()) last = y;
    COORD at{static_cast<SHORT>(std::min(model.cursor_x, columns_ - 1)),
             static_cast<SHORT>(top_ + model.cursor_y - first)};
    if (last > model.cursor_y) {
      // Below the text; past the buffer's end, the buffer scrolls, as on a
      // line feed there.
      int row = top_ + last - first + 1;
      if (row >= buffer_rows_) {
        scroll_buffer(1);
        row = buffer_rows_ - 1;
      }
      at = COORD{0, static_cast<SHORT>(row)};
    }
    // The window follows a cursor below it, as it does a line feed.
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(out_, &info) && at.Y > info.srWindow.Bottom) {
      const SHORT down = static_cast<SHORT>(at.Y - info.srWindow.Bottom);
      SMALL_RECT by{0, down, 0, down};
      SetConsoleWindowInfo(out_, FALSE, &by);
    }
    SetConsoleCursorPosition(out_, at);
  }

  // The shell's cursor starts a line when there is text below the model's
  // cursor, and stands after text when that is mid-line.
  bool leaves_mid_line(const TextScreen& model) const override {
    for (int y = model.cursor_y + 1; y < TextScreen::lines; ++y)
      if (!model.text(y).empty()) return false;
    return model.cursor_x > 0;
  }

 private:
  CHAR_INFO cell(const Cell& c) const {
    CHAR_INFO ci{};
    ci.Char.UnicodeChar = static_cast<WCHAR>(cp852::glyph(c.ch));
    ci.Attributes = c.attr == default_attr ? own_attr_ : c.attr;
    return ci;
  }

  // Buffer row `row` shows `cells`; `r` is its row of the area (-1 for a
  // row above it, which has no shadow).
  void paint_row(int row, const Cell* cells, int r) {
    if (row < 0 || row >= buffer_rows_) return;
    CHAR_INFO line[TextScreen::columns];
    for (int x = 0; x < columns_; ++x) line[x] = cells ? cell(cells[x]) : cell(Cell{});
    if (r >= 0) {
      CHAR_INFO* shadow = &shadow_[static_cast<std::size_t>(r * columns_)];
      bool same = shown_[static_cast<std::size_t>(r)];
      for (int x = 0; same && x < columns_; ++x)
        same = shadow[x].Char.UnicodeChar == line[x].Char.UnicodeChar && shadow[x].Attributes == line[x].Attributes;
      if (same) return;
      std::copy(line, line + columns_, shadow);
      shown_[static_cast<std::size_t>(r)] = true;
    }
    SMALL_RECT to{0, static_cast<SHORT>(row), static_cast<SHORT>(columns_ - 1), static_cast<SHORT>(row)};
    WriteConsoleOutputW(out_, line, COORD{static_cast<SHORT>(columns_), 1}, COORD{0, 0}, &to);
  }

  // The model has scrolled by n lines since the last frame.
  void advance(const TextScreen& model, std::uint64_t n) {
    const int moved = static_cast<int>(std::min<std::uint64_t>(n, static_cast<std::uint64_t>(buffer_rows_)));
    const int overflow = top_ + rows_ + moved - buffer_rows_;
    if (overflow > 0) scroll_buffer(overflow);
    // The rows the area leaves: the lines that scrolled off, as the model
    // still holds them (those written and gone between two frames included).
    const int old_top = top_;
    top_ += moved;
    for (int i = 0; i < moved; ++i)
      paint_row(old_top + i,
                model.numbered_line(origin_ + n - static_cast<std::uint64_t>(moved) + static_cast<std::uint64_t>(i)),
                -1);
    follow_ = true;
    blank_rows(std::max(top_, old_top + rows_), top_ + rows_);  // the rows the area takes anew
    // What the area showed moves up with the model.
    const auto shift = static_cast<std::size_t>(std::min(moved, rows_) * columns_);
    std::rotate(shadow_.begin(), shadow_.begin() + static_cast<std::ptrdiff_t>(shift), shadow_.end());
    std::rotate(shown_.begin(), shown_.begin() + std::min(moved, rows_), shown_.end());
    for (int r = std::max(0, rows_ - moved); r < rows_; ++r) shown_[static_cast<std::size_t>(r)] = false;
  }

  // The buffer's contents up by n rows; its top rows are gone, as from any
  // console whose buffer is full.
  void scroll_buffer(int n) {
    n = std::min(n, buffer_rows_);
    SMALL_RECT from{0, static_cast<SHORT>(n), static_cast<SHORT>(buffer_columns_ - 1),
                    static_cast<SHORT>(buffer_rows_ - 1)};
    CHAR_INFO fill{};
    fill.Char.UnicodeChar = L' ';
    fill.Attributes = own_attr_;
    if (n < buffer_rows_) ScrollConsoleScreenBufferW(out_, &from, nullptr, COORD{0, 0}, &fill);
    blank_rows(buffer_rows_ - n, buffer_rows_);
    top_ = std::max(0, top_ - n);
  }

  // The window over the area when the area has left it; the rows below the
  // area then are new ones, blank in the console's colours.
  void show_area(const CONSOLE_SCREEN_BUFFER_INFO& info) {
    const SMALL_RECT w = info.srWindow;
    const bool inside = top_ >= w.Top && top_ + rows_ - 1 <= w.Bottom;
    if (!follow_ && inside) return;
    follow_ = false;
    // The area at the window's top, as a terminal shows the screen.
    const int height = w.Bottom - w.Top + 1;
    const int new_top = std::clamp(top_, 0, std::max(0, buffer_rows_ - height));
    SMALL_RECT to{w.Left, static_cast<SHORT>(new_top), w.Right, static_cast<SHORT>(new_top + height - 1)};
    SetConsoleWindowInfo(out_, TRUE, &to);
    // The window's rows below the area: blank, in the console's colours.
    blank_rows(top_ + rows_, new_top + height);
  }

  // Buffer rows [from, to), their whole width, blank in the console's colours.
  void blank_rows(int from, int to) {
    for (int y = std::max(from, 0); y < std::min(to, buffer_rows_); ++y) {
      DWORD done = 0;
      const COORD at{0, static_cast<SHORT>(y)};
      FillConsoleOutputCharacterW(out_, L' ', static_cast<DWORD>(buffer_columns_), at, &done);
      FillConsoleOutputAttribute(out_, own_attr_, static_cast<DWORD>(buffer_columns_), at, &done);
    }
  }

  HANDLE out_ = nullptr;
  WORD own_attr_ = default_attr;
  int top_ = 0;  // the buffer row of the area's first row
  int rows_ = 0, columns_ = 0;
  int buffer_rows_ = 0, buffer_columns_ = 0;
  std::uint64_t origin_ = 0;  // the model's line number in the area's first row
  std::uint64_t clears_ = 0;
  bool valid_ = false;
  bool follow_ = false;  // the window is to be put over the area again
  bool bell_ = false;
  std::vector<CHAR_INFO> shadow_;
  std::vector<bool> shown_;
};

}  // namespace

std::unique_ptr<ScreenSurface> open_cell_surface(HANDLE out) {
  if (out == nullptr) return nullptr;
  return std::make_unique<CellSurface>(out);
}

}  // namespace platform::windows

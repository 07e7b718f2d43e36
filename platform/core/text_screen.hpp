// The PC's text screen: 80 columns by 25 lines of character cells, each a byte
// of the screen's code page and a colour attribute, and a cursor.
//
// This is the model the integer programs write into and the tests read; a
// terminal only shows it (see terminal_view). Lines are kept in a ring so that
// scrolling the screen up moves the top index and blanks one line: a scroll
// costs one line record, never a copy of the screen. A line filled whole with
// one cell (a scroll's blank line, a run of one character across it) is only
// noted in its record; its cells are written when someone asks for them, so
// lines that fall out of the ring unread are never written at all. The ring
// is far longer than the screen: the last few thousand lines that scrolled
// off the top are still there, as they were, for a view that has not yet
// shown them (output between two of its frames may scroll that far).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace platform {

// Light grey on black: the colours a cell has unless told otherwise, and the
// ones a view shows in the terminal's own colours.
inline constexpr std::uint8_t default_attr = 0x07;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = default_attr;
  bool operator==(const Cell&) const = default;
};

class TextScreen {
 public:
  static constexpr int columns = 80;
  static constexpr int lines = 25;
  // How many of the lines that scrolled off the top stay readable.
  static constexpr int history = 4071;

  // The cells of screen line y (0 = top), as an array of `columns` cells.
  // The pointer stays good until the line is filled whole (fill_line, a
  // scroll, a clear); ask again after that.
  Cell* line(int y) { return cells(static_cast<std::size_t>((top_ + y) & ring_mask)); }
  const Cell* line(int y) const { return cells(static_cast<std::size_t>((top_ + y) & ring_mask)); }
  Cell& at(int x, int y) { return line(y)[x]; }
  const Cell& at(int x, int y) const { return line(y)[x]; }

  // The cursor, 0-based: column 0..79, line 0..24.
  int cursor_x = 0;
  int cursor_y = 0;

  // Every cell of screen line y becomes `cell`; only noted, at the cost of
  // one store.
  void fill_line(int y, Cell cell) { fills_[static_cast<std::size_t>((top_ + y) & ring_mask)] = {cell, true}; }
  // Moves every line up by one; the bottom line becomes blank in `attr`.
  void scroll_up(std::uint8_t attr) {
    // The ring's line after the bottom one becomes the new bottom line; the
    // oldest line held falls out of the history.
    fill_line(lines, Cell{' ', attr});
    top_ = (top_ + 1) & ring_mask;
    ++scrolls_;
  }
  // `count` times: the bottom line filled whole with `fill`, then a scroll
  // up, the new bottom line blank in `attr`. As many fill_line and scroll_up
  // calls would leave it, in one step.
  void scroll_up_filled(std::uint64_t count, Cell fill, std::uint8_t attr);
  // Blanks every cell of the screen in `attr`; the cursor goes to the top
  // left. The lines that scrolled off before are gone too.
  void clear(std::uint8_t attr);

  // Lines are also numbered from the program's start: screen line y is line
  // scroll_count() + y, so the lines that scrolled off are the numbers below
  // scroll_count(). A view uses the counts to tell what happened since it
  // last looked.
  std::uint64_t scroll_count() const { return scrolls_; }
  std::uint64_t clear_count() const { return clears_; }
  // Line n so numbered: a screen line, or one that scrolled off and is still
  // held (at most `history` back, and none from before the last clear);
  // nullptr otherwise.
  const Cell* numbered_line(std::uint64_t n) const;
  // The lowest number numbered_line still gives a line for: every line from
  // it to the screen's bottom line is held.
  std::uint64_t oldest_held() const;

  // Line y as text with trailing blanks removed (for tests and diagnostics).
  std::string text(int y) const;
  // Line y as text, all 80 bytes.
  std::string raw_text(int y) const;

 private:
  static constexpr int ring_lines = 4096;  // a power of two, at least lines + history
  static constexpr int ring_mask = ring_lines - 1;
  static_assert(ring_lines >= lines + history && (ring_lines & ring_mask) == 0);

  // A line record's fill not yet written into its cells; four bytes, so a
  // run of records is filled in wide stores.
  struct alignas(4) Fill {
    Cell cell;
    bool pending = false;
    std::uint8_t spare = 0;  // all four bytes set, so a fill is one store
  };
  static_assert(sizeof(Fill) == 4);
  Cell* cells(std::size_t row) const {
    if (fills_[row].pending) [[unlikely]]
      write_fill(row);
    return rows_[row].data();
  }
  void write_fill(std::size_t row) const;

  // On the heap: 640 KiB would be too much for a stack frame. Left
  // unwritten: every record starts with a blank fill pending, so no cell is
  // read before it is written, and a start touches only the pages of the
  // lines it uses. Mutable: a reader may be the first to ask for a filled
  // line's cells, which are its fill written out and no change to what the
  // screen shows.
  using Row = std::array<Cell, columns>;
  struct RowsDelete {
    void operator()(Row* rows) const { ::operator delete(rows); }
  };
  mutable std::unique_ptr<Row[], RowsDelete> rows_{static_cast<Row*>(::operator new(sizeof(Row) * ring_lines))};
  mutable std::vector<Fill> fills_ = std::vector<Fill>(ring_lines, Fill{Cell{}, true});
  int top_ = 0;
  std::uint64_t scrolls_ = 0;
  std::uint64_t clears_ = 0;
  std::uint64_t held_from_ = 0;  // the lowest line number the last clear left
};

}  // namespace platform

// The screen model on its own: which lines a scroll and a clear leave held
// by number, each as it was written, up to the history's edge and not one
// line past it.
#include "platform/core/text_screen.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

namespace platform {
namespace {

// Line n of the run, as written into the bottom line when it arrived.
std::string label(std::uint64_t n) { return "line " + std::to_string(n); }

void write_label(TextScreen& s, int y) {
  const std::string t = label(s.scroll_count() + static_cast<std::uint64_t>(y));
  for (std::size_t i = 0; i < t.size(); ++i) s.at(static_cast<int>(i), y).ch = static_cast<std::uint8_t>(t[i]);
}

std::string text_of(const Cell* l) {
  std::string t;
  for (int x = 0; x < TextScreen::columns; ++x) t += static_cast<char>(l[x].ch);
  t.erase(t.find_last_not_of(' ') + 1);
  return t;
}

TEST(TextScreen, HoldsEveryLineByNumberUpToTheHistorysEdge) {
  constexpr std::uint64_t h = TextScreen::history;
  struct Case {
    std::uint64_t before;  // scrolls before the clear (or all of them, without one)
    bool clear;
    std::uint64_t after;   // scrolls after the clear
    std::uint64_t oldest;  // the lowest line number held
  };
  const Case cases[] = {
      {0, false, 0, 0},
      {1, false, 0, 0},
      {h - 1, false, 0, 0},
      {h, false, 0, 0},
      {h + 1, false, 0, 1},
      {h + 1000, false, 0, 1000},
      {3 * 4096 + 17, false, 0, 3 * 4096 + 17 - h},
      {0, true, 0, 0},
      {50, true, 0, 50},
      {50, true, 10, 50},
      {h + 200, true, 5, h + 200},
      {10, true, h - 10, 10},
      {10, true, h, 10},
      {10, true, h + 1, 11},
      {10, true, h + 20, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.before) + (c.clear ? " clear " : " ") + std::to_string(c.after));
    TextScreen s;
    for (int y = 0; y < TextScreen::lines; ++y) write_label(s, y);
    auto scroll = [&](std::uint64_t n) {
      for (std::uint64_t i = 0; i < n; ++i) {
        s.scroll_up(0x07);
        write_label(s, TextScreen::lines - 1);
      }
    };
    scroll(c.before);
    if (c.clear) {
      s.clear(0x1E);
      EXPECT_EQ(s.text(0), "");
      EXPECT_EQ(s.at(79, 24), (Cell{' ', 0x1E}));
      for (int y = 0; y < TextScreen::lines; ++y) write_label(s, y);
    }
    scroll(c.after);
    const std::uint64_t scrolls = c.before + c.after;
    ASSERT_EQ(s.scroll_count(), scrolls);
    EXPECT_EQ(s.oldest_held(), c.oldest);
    if (c.oldest > 0) {
      EXPECT_EQ(s.numbered_line(c.oldest - 1), nullptr) << "below the oldest line held";
    }
    const std::uint64_t bottom = scrolls + TextScreen::lines - 1;
    EXPECT_EQ(s.numbered_line(bottom + 1), nullptr) << "below the screen";
    for (std::uint64_t n :
         {c.oldest, c.oldest + 1, (c.oldest + bottom) / 2, scrolls - (scrolls > c.oldest ? 1 : 0), scrolls, bottom}) {
      const Cell* l = s.numbered_line(n);
      ASSERT_NE(l, nullptr) << n;
      EXPECT_EQ(text_of(l), label(n)) << n;
    }
    for (int y = 0; y < TextScreen::lines; ++y) {
      EXPECT_EQ(s.numbered_line(scrolls + static_cast<std::uint64_t>(y)), s.line(y)) << y;
      EXPECT_EQ(s.text(y), label(scrolls + static_cast<std::uint64_t>(y))) << y;
    }
  }
}

// A scroll blanks the new bottom line in the colours given, whatever the
// ring held there before, and moves nothing else.
TEST(TextScreen, ScrollBringsABlankBottomLineInTheColoursGiven) {
  TextScreen s;
  for (int i = 0; i < 2 * 4096 + 3; ++i) {
    for (int x = 0; x < TextScreen::columns; ++x) s.at(x, 24) = {'#', 0x4F};
    s.scroll_up(static_cast<std::uint8_t>(i % 2 ? 0x1E : 0x07));
    ASSERT_EQ(s.at(0, 24), (Cell{' ', static_cast<std::uint8_t>(i % 2 ? 0x1E : 0x07)})) << i;
    ASSERT_EQ(s.at(79, 24), s.at(0, 24)) << i;
    ASSERT_EQ(s.raw_text(23), std::string(80, '#')) << i;
  }
}

// Every line a reader can get, held or on the screen, with the counts and
// the cursor.
std::string everything_held(const TextScreen& s) {
  std::string t = std::to_string(s.scroll_count()) + " " + std::to_string(s.oldest_held()) + " " +
                  std::to_string(s.cursor_x) + "," + std::to_string(s.cursor_y) + "\n";
  for (std::uint64_t n = s.oldest_held(); n < s.scroll_count() + TextScreen::lines; ++n) {
    const Cell* l = s.numbered_line(n);
    for (int x = 0; x < TextScreen::columns; ++x) {
      t += static_cast<char>(l[x].ch);
      t += static_cast<char>(l[x].attr);
    }
    t += '\n';
  }
  return t;
}

// A line filled whole is only noted and its cells written when asked for; a
// run of them scrolled in at once notes only what the ring still holds. Each
// must read as the cells written one by one would: before and after the
// ring's wrap-around at 4096 records, after a clear, with a cell written into
// a filled line, and whether the first to ask is a reader or a writer.
TEST(TextScreen, FilledLinesReadAsTheCellsWrittenOneByOne) {
  struct Case {
    std::uint64_t before;  // labelled scrolls first
    bool clear;
    std::uint64_t count;  // then lines of '*' scrolled in from the bottom line
    bool read_between;    // every line read before the next is filled
  };
  const Case cases[] = {
      {0, false, 0, false},     {0, false, 1, false},
      {3, false, 24, false},    {3, false, 25, true},
      {10, false, 4070, false}, {10, false, 4095, false},
      {10, false, 4096, true},  {10, false, 4097, false},
      {4000, false, 300, true}, {5, false, 2 * 4096 + 5, false},
      {50, true, 30, false},    {50, true, 5000, true},
  };
  const Cell star{'*', 0x4F};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.before) + (c.clear ? " clear " : " ") + std::to_string(c.count));
    TextScreen by_cells, filled, batched;
    for (TextScreen* s : {&by_cells, &filled, &batched}) {
      for (int y = 0; y < TextScreen::lines; ++y) write_label(*s, y);
      for (std::uint64_t i = 0; i < c.before; ++i) {
        s->scroll_up(0x07);
        write_label(*s, TextScreen::lines - 1);
      }
      if (c.clear) s->clear(0x1E);
    }
    for (std::uint64_t i = 0; i < c.count; ++i) {
      for (int x = 0; x < TextScreen::columns; ++x) by_cells.at(x, TextScreen::lines - 1) = star;
      by_cells.scroll_up(0x1E);
      filled.fill_line(TextScreen::lines - 1, star);
      if (c.read_between) {
        EXPECT_EQ(std::as_const(filled).line(TextScreen::lines - 1)[79], star);
      }
      filled.scroll_up(0x1E);
    }
    batched.scroll_up_filled(c.count, star, 0x1E);
    const std::string expected = everything_held(by_cells);
    EXPECT_EQ(everything_held(filled), expected);
    EXPECT_EQ(everything_held(batched), expected);

    // A cell written into a filled line keeps the rest of its fill.
    for (TextScreen* s : {&by_cells, &filled, &batched}) {
      s->fill_line(3, Cell{'#', 0x2A});
      s->at(5, 3).ch = 'x';
      s->fill_line(4, Cell{'%', 0x2A});
    }
    EXPECT_EQ(filled.raw_text(3), "#####x" + std::string(74, '#'));
    EXPECT_EQ(everything_held(filled), everything_held(by_cells));
    EXPECT_EQ(everything_held(batched), everything_held(by_cells));
  }
}

}  // namespace
}  // namespace platform

// The terminal view's frames, played on a small fake terminal of any size:
// the terminal must end up showing the model (the right lines, clipped, in
// the right colours), with the cursor where the model's is, having received
// only the differences and never a raw control byte, a write past its last
// column or a cursor move off its screen.
#include "platform/core/terminal_view.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/codeset.hpp"
#include "platform/core/cp852.hpp"
#include "platform/core/utf8.hpp"

namespace platform {
namespace {

std::string utf8(char32_t c) {
  std::string s;
  append_utf8(c, s);
  return s;
}

// A cell's colours on the fake terminal: a PC attribute set explicitly, or
// the terminal's own default colours (whatever the user chose for it), or a
// mix of the two.
constexpr int default_colours = -2;
constexpr int mixed_colours = -3;

// Just enough of an ECMA-48 terminal to run the view's frames, strict about
// everything else.
class FakeTerminal {
 public:
  struct Cell {
    std::string glyph = "#";  // what was there before the program: garbage
    int attr = -1;
  };

  FakeTerminal(int width, int height)
      : columns(width), lines(height), cells(static_cast<std::size_t>(width * height)) {}

  Cell& at(int column, int row) { return cells[static_cast<std::size_t>(row * columns + column)]; }

  void play(const std::string& frame) {
    std::size_t i = 0;
    while (i < frame.size()) {
      auto b = static_cast<unsigned char>(frame[i]);
      if (b == 0x1b) {
        i = escape(frame, i);
      } else if (b == 0x07) {
        ++bells;
        ++i;
      } else if (b == '\n') {
        line_feed();
        ++i;
      } else if (b == '\r') {
        ADD_FAILURE() << "carriage return inside a frame at " << i;
        ++i;
      } else if (b < 0x20 || b == 0x7f) {
        ADD_FAILURE() << "raw control byte " << int(b) << " at " << i;
        ++i;
      } else {
        const std::size_t len = single_byte ? 1 : character_length(frame, i);
        std::string g = frame.substr(i, len);
        char32_t cp = single_byte ? b : decode(g);
        if (cp >= 0x80 && cp < 0xA0) ADD_FAILURE() << "C1 control " << static_cast<unsigned long>(cp) << " at " << i;
        if (b >= 0x80) ++non_ascii;
        put(g);
        i += len;
      }
    }
  }

  const int columns, lines;
  bool single_byte = false;  // a terminal in a codeset of one byte a character, not UTF-8
  std::vector<Cell> cells;
  int x = 0, y = 0;
  bool pending_wrap = false;
  bool cursor_visible = true;
  int attr = default_colours;
  int fg = -1, bg = -1;  // SGR's colours; -1: the terminal's default
  bool keypad_application = false;
  int bells = 0;
  int clears = 0;  // erases of the whole screen
  int non_ascii = 0;
  std::vector<std::string> scrollback;  // the rows scrolled off the top, oldest first

  // Row y as text, trailing blanks removed.
  std::string row_text(int row) const {
    std::string t;
    for (int c = 0; c < columns; ++c) t += cells[static_cast<std::size_t>(row * columns + c)].glyph;
    t.erase(t.find_last_not_of(' ') + 1);
    return t;
  }

 private:
  // A line feed scrolls from the last row; the new row takes the current
  // colours, as on terminals that erase in them.
  void line_feed() {
    pending_wrap = false;
    if (y != lines - 1) {
      ++y;
      return;
    }
    if (attr != default_colours) ADD_FAILURE() << "scrolled in colours";
    scrollback.push_back(row_text(0));
    cells.erase(cells.begin(), cells.begin() + columns);
    cells.resize(static_cast<std::size_t>(columns * lines), Cell{" ", attr});
  }

  // The bytes of the UTF-8 character that begins at f[i]: its lead byte and
  // the continuation bytes after it.
  static std::size_t character_length(const std::string& f, std::size_t i) {
    std::size_t len = 1;
    while (i + len < f.size() && Utf8Decoder::continues(static_cast<std::uint8_t>(f[i + len]))) ++len;
    return len;
  }

  // The character one UTF-8 sequence stands for; a broken one is a failure.
  static char32_t decode(const std::string& g) {
    Utf8Decoder d;
    int got = d.start(static_cast<std::uint8_t>(g[0]));
    std::size_t k = 1;
    for (; k < g.size() && got == Utf8Decoder::incomplete; ++k) got = d.next(static_cast<std::uint8_t>(g[k]));
    if (got >= 0 && k == g.size()) return static_cast<char32_t>(got);
    ADD_FAILURE() << "broken UTF-8 sent to the terminal";
    return 0xFFFD;
  }

  void put(const std::string& g) {
    if (pending_wrap) {
      ADD_FAILURE() << "written past the last column: the terminal would wrap";
      return;
    }
    at(x, y) = {g, attr};
    if (x == columns - 1)
      pending_wrap = true;
    else
      ++x;
  }

  std::size_t escape(const std::string& f, std::size_t i) {
    if (i + 1 < f.size() && (f[i + 1] == '=' || f[i + 1] == '>')) {
      keypad_application = f[i + 1] == '=';
      return i + 2;
    }
    if (i + 1 >= f.size() || f[i + 1] != '[') {
      ADD_FAILURE() << "unknown escape at " << i;
      return i + 1;
    }
    std::size_t j = i + 2;
    bool priv = j < f.size() && f[j] == '?';
    if (priv) ++j;
    std::vector<int> params{0};
    bool any = false;
    while (j < f.size() && ((f[j] >= '0' && f[j] <= '9') || f[j] == ';')) {
      if (f[j] == ';')
        params.push_back(0);
      else
        params.back() = params.back() * 10 + (f[j] - '0'), any = true;
      ++j;
    }
    if (j >= f.size()) {
      ADD_FAILURE() << "escape sequence cut off";
      return j;
    }
    char final_byte = f[j];
    if (priv) {
      if (params[0] == 25 && final_byte == 'l')
        cursor_visible = false;
      else if (params[0] == 25 && final_byte == 'h')
        cursor_visible = true;
      else
        ADD_FAILURE() << "unknown private sequence";
    } else if (final_byte == 'H') {
      int row = any ? params[0] : 1, col = params.size() > 1 ? params[1] : 1;
      if (row < 1 || row > lines || col < 1 || col > columns)
        ADD_FAILURE() << "cursor moved off the screen to " << row << ";" << col;
      y = std::clamp(row, 1, lines) - 1;
      x = std::clamp(col, 1, columns) - 1;
      pending_wrap = false;
    } else if (final_byte == 'A') {
      int n = any ? params[0] : 1;
      if (n < 1) ADD_FAILURE() << "cursor moved up by nothing";
      y = std::max(y - std::max(n, 1), 0);  // it stops at the top row
      pending_wrap = false;
    } else if (final_byte == 'C') {
      int n = any ? params[0] : 1;
      if (n < 1 || x + n > columns - 1 || pending_wrap) ADD_FAILURE() << "cursor moved forward off the screen";
      x = std::min(x + std::max(n, 1), columns - 1);
    } else if (final_byte == 'M') {  // delete lines: those below move up, blank ones come in at the bottom
      const int n = std::min(any ? params[0] : 1, lines - y);
      if (n < 1) ADD_FAILURE() << "deleted no line";
      cells.erase(cells.begin() + y * columns, cells.begin() + (y + n) * columns);
      cells.resize(static_cast<std::size_t>(columns * lines), Cell{" ", attr});
      x = 0;
    } else if (final_byte == 'J' && params[0] == 2) {
      for (auto& c : cells) c = {" ", attr};
      ++clears;
    } else if (final_byte == 'K' && params[0] == 0) {
      for (int k = x; k < columns; ++k) at(k, y) = {" ", attr};
    } else if (final_byte == 'K' && params[0] == 2) {
      for (int k = 0; k < columns; ++k) at(k, y) = {" ", attr};
    } else if (final_byte == 'm') {
      sgr(params);
    } else {
      ADD_FAILURE() << "unknown sequence ending in " << final_byte;
    }
    return j + 1;
  }

  void sgr(const std::vector<int>& params) {
    // Back to PC attributes, to check the colours.
    static constexpr int pc_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int p : params) {
      if (p == 0)
        fg = bg = -1;
      else if (p >= 30 && p <= 37)
        fg = pc_colour[p - 30];
      else if (p >= 90 && p <= 97)
        fg = 8 | pc_colour[p - 90];
      else if (p >= 40 && p <= 47)
        bg = pc_colour[p - 40];
      else
        ADD_FAILURE() << "unknown SGR " << p;
    }
    attr = fg < 0 && bg < 0 ? default_colours : fg < 0 || bg < 0 ? mixed_colours : bg << 4 | fg;
  }
};

// The terminal `t` in a window of `columns` x `lines`, as tmux, xterm and VTE
// resize one. Grown taller, the last lines of the scrollback come back onto
// the screen above the rows it showed (as many as the window grew, or as the
// scrollback has). Made shorter, it loses the rows below the cursor first
// and then pushes its top rows into the scrollback. Either way the cursor
// moves with its row.
FakeTerminal resized(const FakeTerminal& t, int columns, int lines) {
  FakeTerminal g(columns, lines);
  for (auto& c : g.cells) c = {" ", default_colours};
  g.scrollback = t.scrollback;
  int k = 0;  // how far the old rows move down (negative: up)
  if (lines > t.lines) {
    k = static_cast<int>(std::min(static_cast<std::size_t>(lines - t.lines), t.scrollback.size()));
    g.scrollback.resize(t.scrollback.size() - static_cast<std::size_t>(k));
    for (int r = 0; r < k; ++r) {
      const std::string& text = t.scrollback[g.scrollback.size() + static_cast<std::size_t>(r)];
      for (std::size_t c = 0; c < text.size() && static_cast<int>(c) < columns; ++c)
        g.at(static_cast<int>(c), r) = {std::string(1, text[c]), default_colours};
    }
  } else {
    k = -std::max(0, t.y - (lines - 1));
    for (int r = 0; r < -k; ++r) g.scrollback.push_back(t.row_text(r));
  }
  for (int r = 0; r < t.lines; ++r)
    if (r + k >= 0 && r + k < lines)
      for (int c = 0; c < std::min(columns, t.columns); ++c)
        g.at(c, r + k) = t.cells[static_cast<std::size_t>(r * t.columns + c)];
  g.x = std::min(t.x, columns - 1);
  g.y = t.y + k;
  g.attr = t.attr;
  g.fg = t.fg;
  g.bg = t.bg;
  return g;
}

// Model line y filled with a text that names it.
void label_lines(TextScreen& m) {
  for (int y = 0; y < TextScreen::lines; ++y) {
    std::string t = "line " + std::to_string(y) + " ";
    for (int x = 0; x < TextScreen::columns; ++x)
      m.at(x, y).ch = static_cast<std::uint8_t>(x < static_cast<int>(t.size()) ? t[static_cast<std::size_t>(x)]
                                                                               : 'a' + (x + y) % 26);
  }
}

// The PC's light grey on black is shown in the terminal's own colours.
int shown_colours(std::uint8_t attr) { return attr == default_attr ? default_colours : attr; }

// The terminal shows model lines first.. in its top left, nothing elsewhere.
void expect_shows(FakeTerminal& t, const TextScreen& m, int first) {
  for (int r = 0; r < t.lines; ++r)
    for (int c = 0; c < t.columns; ++c) {
      bool inside = r < TextScreen::lines && c < TextScreen::columns;
      const auto& cell = t.at(c, r);
      if (!inside) {
        ASSERT_EQ(cell.glyph, " ") << "outside the model at " << c << "," << r;
        continue;
      }
      const Cell& want = m.at(c, first + r);
      ASSERT_EQ(cell.glyph, utf8(cp852::glyph(want.ch))) << "at " << c << "," << r;
      ASSERT_EQ(cell.attr, shown_colours(want.attr)) << "at " << c << "," << r;
    }
}

struct Rig {
  Rig(int columns, int lines, const TerminalCharset& cs = TerminalCharset::utf8()) : term(columns, lines), view(cs) {}
  std::string draw() {
    std::string f;
    view.draw(model, {term.columns, term.lines}, f);
    term.play(f);
    return f;
  }
  FakeTerminal term;
  TextScreen model;
  TerminalView view;
};

TEST(TerminalView, FirstFrameClearsAndPaintsEverything) {
  Rig rig(80, 25);
  label_lines(rig.model);
  rig.model.cursor_x = 17;
  rig.model.cursor_y = 9;
  rig.draw();
  expect_shows(rig.term, rig.model, 0);
  EXPECT_EQ(rig.term.x, 17);
  EXPECT_EQ(rig.term.y, 9);
  EXPECT_TRUE(rig.term.cursor_visible);
}

TEST(TerminalView, LargerTerminalShowsTheModelTopLeftAndClearsTheRest) {
  Rig rig(120, 40);
  label_lines(rig.model);
  rig.model.cursor_y = 24;
  rig.draw();
  expect_shows(rig.term, rig.model, 0);
  EXPECT_EQ(rig.term.y, 24);
}

TEST(TerminalView, SendsOnlyTheDifferences) {
  Rig rig(80, 25);
  label_lines(rig.model);
  rig.draw();
  EXPECT_EQ(rig.draw(), "") << "nothing changed, nothing sent";

  rig.model.at(40, 12).ch = 'Z';
  rig.model.cursor_x = 41;
  rig.model.cursor_y = 12;
  std::string f = rig.draw();
  EXPECT_LT(f.size(), 30u) << f;
  expect_shows(rig.term, rig.model, 0);
  EXPECT_EQ(rig.term.x, 41);

  // Only the cursor moved.
  rig.model.cursor_x = 0;
  f = rig.draw();
  EXPECT_EQ(f.find("Z"), std::string::npos);
  EXPECT_EQ(rig.term.x, 0);
}

// Over unchanged cells between changes on a row, the view takes the
// shortest way: writing the cells again, a cursor-forward or an address.
TEST(TerminalView, MovesOverUnchangedCellsTheShortestWay) {
  Rig rig(80, 25);
  auto put = [&](int x, int y, const std::string& t, std::uint8_t attr = 0x07) {
    for (std::size_t i = 0; i < t.size(); ++i)
      rig.model.at(x + static_cast<int>(i), y) = {static_cast<std::uint8_t>(t[i]), attr};
  };
  put(0, 0, "Podaj wysokosc trojkata: ");
  rig.model.cursor_x = 25;
  std::string f = rig.draw();
  EXPECT_NE(f.find("Podaj wysokosc trojkata:"), std::string::npos) << "one blank is written, not skipped: " << f;

  struct Case {
    int gap;              // unchanged cells between two changed ones
    std::uint8_t attr;    // of the unchanged cells (the changed ones are 0x07)
    std::string between;  // what the frame holds between the two changes
  };
  const Case cases[] = {
      {1, 0x07, "a"},       {3, 0x07, "abc"},     {4, 0x07, "abcd"},  // 4 bytes either way
      {5, 0x07, "\x1b[5C"}, {9, 0x07, "\x1b[9C"}, {40, 0x07, "\x1b[40C"},
      {1, 0x1E, "\x1b[C"},  // other colours: not rewritten
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gap);
    rig.model = TextScreen();
    std::string mid(static_cast<std::size_t>(c.gap), ' ');
    for (int i = 0; i < c.gap; ++i) mid[static_cast<std::size_t>(i)] = static_cast<char>('a' + i % 26);
    rig.model.cursor_y = 5;
    rig.view.invalidate();
    put(10, 3, "X" + mid + "Y");
    for (int i = 0; i < c.gap; ++i) rig.model.at(11 + i, 3).attr = c.attr;
    rig.draw();
    rig.model.at(10, 3).ch = 'P';
    rig.model.at(11 + c.gap, 3).ch = 'Q';
    f = rig.draw();
    expect_shows(rig.term, rig.model, 0);
    std::size_t p = f.find('P'), q = f.find('Q');
    ASSERT_NE(p, std::string::npos);
    ASSERT_NE(q, std::string::npos);
    EXPECT_EQ(f.substr(p + 1, q - p - 1), c.between) << f;
  }
}

TEST(TerminalView, ScrolledModelRepaintsEveryLineCorrectly) {
  Rig rig(80, 25);
  label_lines(rig.model);
  rig.draw();
  rig.model.scroll_up(0x07);
  rig.model.cursor_y = 24;
  rig.draw();
  expect_shows(rig.term, rig.model, 0);
}

// A line written as the screen writer writes it: the text from the cursor's
// column, then a line feed (which scrolls on the bottom line).
void write_line(TextScreen& m, const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    m.at(m.cursor_x + static_cast<int>(i), m.cursor_y).ch = static_cast<std::uint8_t>(text[i]);
  m.cursor_x = 0;
  if (m.cursor_y + 1 < TextScreen::lines)
    ++m.cursor_y;
  else
    m.scroll_up(0x07);
}

// The program's start, its prompt, and rows 1 to `rows` after it, a frame
// drawn after each line, so that every line so far has reached the terminal.
void draw_prompt_and_rows(Rig& rig, int rows) {
  rig.draw();
  write_line(rig.model, "prompt");
  rig.draw();
  for (int i = 1; i <= rows; ++i) {
    write_line(rig.model, "row " + std::to_string(i));
    rig.draw();
  }
}

// Everything the terminal holds, its scrollback and then its rows, with the
// empty rows at the end left out.
std::vector<std::string> everything(FakeTerminal& t) {
  std::vector<std::string> all = t.scrollback;
  for (int r = 0; r < t.lines; ++r) all.push_back(t.row_text(r));
  while (!all.empty() && all.back().empty()) all.pop_back();
  return all;
}

std::vector<std::string> numbered(const std::string& head, int from, int to) {
  std::vector<std::string> v;
  if (!head.empty()) v.push_back(head);
  for (int i = from; i <= to; ++i) v.push_back("row " + std::to_string(i));
  return v;
}

// When the model scrolls, the terminal scrolls: what leaves its top goes into
// its scrollback, every line of it as long as the output pauses (a frame is
// drawn) at least once a screenful, and on every terminal size.
TEST(TerminalView, ScrollingFeedsTheTerminalsScrollback) {
  struct Case {
    int columns, lines;
    int burst;  // lines written between two frames
  };
  const Case cases[] = {
      {80, 25, 1},  {80, 25, 7},  {80, 25, 25},  {80, 25, 31}, {80, 24, 1}, {80, 24, 25},
      {80, 24, 31}, {120, 40, 1}, {120, 40, 31}, {40, 10, 3},  {80, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.lines) + " burst " + std::to_string(c.burst));
    Rig rig(c.columns, c.lines);
    rig.draw();  // the cleared screen, as a program starts
    write_line(rig.model, "prompt");
    rig.draw();
    int written = 0;
    std::size_t most = 0;
    while (written < 100) {
      for (int i = 0; i < c.burst; ++i) write_line(rig.model, "row " + std::to_string(++written));
      most = std::max(most, rig.draw().size());
      ASSERT_NO_FATAL_FAILURE(expect_shows(rig.term, rig.model, std::max(0, rig.model.cursor_y - (c.lines - 1))));
    }
    std::vector<std::string> want = numbered("prompt", 1, written);
    for (auto& l : want) l.resize(std::min(l.size(), static_cast<std::size_t>(c.columns)));
    EXPECT_EQ(everything(rig.term), want);
    // A line's worth per scrolled line, not the whole screen.
    EXPECT_LE(most, static_cast<std::size_t>(c.burst) * 24 + 40);
  }
}

// The lines the terminal holds, scrollback and screen, against the lines
// written: every one in order, or with `may_lose`, the first ones and then
// the last ones in order, those between lost whole. Never a line that was
// not written, nor an older state of one.
void expect_in_order(const std::vector<std::string>& got, const std::vector<std::string>& want, bool may_lose) {
  if (!may_lose) {
    EXPECT_EQ(got, want);
    return;
  }
  std::size_t same = 0;
  while (same < got.size() && same < want.size() && got[same] == want[same]) ++same;
  const std::size_t rest = got.size() - same;
  ASSERT_LE(rest, want.size() - same) << "more lines than were written";
  EXPECT_TRUE(std::equal(got.begin() + static_cast<std::ptrdiff_t>(same), got.end(),
                         want.end() - static_cast<std::ptrdiff_t>(rest)))
      << "after the first " << same << " lines, not the last ones written";
  EXPECT_GE(rest, static_cast<std::size_t>(TextScreen::history)) << "the last lines must all be there";
}

// Between two frames the cursor's line, shown half written, is finished and
// scrolls off with many more: the scrollback takes the finished line or
// nothing, never the half one the terminal showed. Up to the model's history
// every line arrives; beyond it (bulk output) the scrollback ends with the
// last ones, in order.
TEST(TerminalView, ScrollbackNeverTakesAStaleOrBlankLine) {
  struct Case {
    int columns, lines;
    int burst;  // lines written after the half line, before the next frame
  };
  const Case cases[] = {
      {80, 25, 3},
      {80, 25, 30},
      {80, 25, 3000},
      {80, 25, TextScreen::history + 500},
      {80, 24, 60},
      {80, 24, 3000},
      {80, 24, 3 * TextScreen::history},
      {100, 40, 200},
      {100, 40, TextScreen::history + 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.lines) + " burst " + std::to_string(c.burst));
    Rig rig(c.columns, c.lines);
    std::vector<std::string> want;
    for (int i = 1; i <= 40; ++i) {
      want.push_back("row " + std::to_string(i));
      write_line(rig.model, want.back());
    }
    rig.draw();
    for (const char* t = "half"; *t != 0; ++t)
      rig.model.at(rig.model.cursor_x++, rig.model.cursor_y).ch = static_cast<std::uint8_t>(*t);
    rig.draw();
    write_line(rig.model, " done");
    want.emplace_back("half done");
    for (int i = 0; i < c.burst; ++i) {
      want.push_back("row " + std::to_string(41 + i));
      write_line(rig.model, want.back());
    }
    rig.draw();
    ASSERT_NO_FATAL_FAILURE(expect_shows(rig.term, rig.model, std::max(0, rig.model.cursor_y - (c.lines - 1))));
    const bool within_history = c.burst + TextScreen::lines <= TextScreen::history;
    // Lines never shown before the first frame are not the scrollback's.
    std::vector<std::string> written(want.begin() + 40 - std::min(40, TextScreen::lines - 1), want.end());
    if (c.lines < TextScreen::lines) written.erase(written.begin());
    ASSERT_NO_FATAL_FAILURE(expect_in_order(everything(rig.term), written, !within_history));
  }
}

// A terminal whose scrollback keeps its last N lines ends up holding the
// same with a view that knows it, which sends no line that the later ones
// would push out of it, and so a burst of many screens costs only N lines.
TEST(TerminalView, KnownScrollbackGetsOnlyTheLinesItKeeps) {
  struct Case {
    int kept;   // lines the terminal's scrollback keeps
    int burst;  // lines written between two frames
  };
  const Case cases[] = {{100, 30}, {100, 99}, {100, 100}, {100, 101}, {100, 3000}, {1000, 4000}, {1, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE("keeps " + std::to_string(c.kept) + ", burst " + std::to_string(c.burst));
    Rig all(80, 25), known(80, 25);
    known.view.keep_scrollback(static_cast<std::uint64_t>(c.kept));
    std::size_t all_bytes = 0, known_bytes = 0;
    for (int round = 0; round < 3; ++round) {
      for (int i = 0; i < c.burst; ++i) {
        const std::string line = "round " + std::to_string(round) + " row " + std::to_string(i);
        write_line(all.model, line);
        write_line(known.model, line);
      }
      all_bytes += all.draw().size();
      known_bytes += known.draw().size();
      ASSERT_NO_FATAL_FAILURE(expect_shows(known.term, known.model, 0));
      const auto last = [&](const std::vector<std::string>& v) {
        return std::vector<std::string>(v.end() - std::min<std::ptrdiff_t>(c.kept, std::ssize(v)), v.end());
      };
      EXPECT_EQ(last(known.term.scrollback), last(all.term.scrollback));
    }
    if (c.burst > c.kept + TextScreen::lines) {
      EXPECT_LT(known_bytes, all_bytes);
    }
  }
}

// A clear between two frames is no scroll: nothing goes into the scrollback.
TEST(TerminalView, ClearedModelIsNoScroll) {
  Rig rig(80, 25);
  for (int i = 1; i <= 30; ++i) write_line(rig.model, "row " + std::to_string(i));
  rig.draw();
  rig.model.clear(0x07);
  write_line(rig.model, "again");
  rig.draw();
  expect_shows(rig.term, rig.model, 0);
  EXPECT_EQ(rig.term.scrollback, std::vector<std::string>{});
}

TEST(TerminalView, ShorterTerminalKeepsTheCursorLineInView) {
  struct Case {
    int lines;
    int cursor_y;
    int first_shown;
  };
  for (Case c : {Case{24, 24, 1}, Case{24, 23, 0}, Case{24, 5, 0}, Case{10, 20, 11}, Case{10, 3, 0}, Case{1, 24, 24}}) {
    Rig rig(80, c.lines);
    label_lines(rig.model);
    rig.model.cursor_x = 5;
    rig.model.cursor_y = c.cursor_y;
    rig.draw();
    expect_shows(rig.term, rig.model, c.first_shown);
    EXPECT_EQ(rig.term.y, c.cursor_y - c.first_shown) << c.lines << " lines";
  }
}

TEST(TerminalView, NarrowTerminalIsClippedWithoutWrapping) {
  for (int columns : {79, 40, 1}) {
    Rig rig(columns, 25);
    label_lines(rig.model);
    rig.model.cursor_x = 79;
    rig.model.cursor_y = 3;
    rig.draw();
    expect_shows(rig.term, rig.model, 0);
    EXPECT_EQ(rig.term.x, columns - 1);
  }
}

TEST(TerminalView, ExactWidthFillsTheLastColumnOfTheLastLine) {
  Rig rig(80, 25);
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 80; ++x) rig.model.at(x, y).ch = '*';
  rig.draw();  // the fake terminal fails any write after a pending wrap
  expect_shows(rig.term, rig.model, 0);
}

// After a resize or a resume the terminal may show anything (the shell's
// prompt, "Stopped"): the repaint puts the model back and erases the rest row
// by row, never with an erase of the whole screen, which terminals such as
// tmux copy into their scrollback. Only the first frame clears the screen,
// and every full repaint puts the keypad in its application mode again.
TEST(TerminalView, RepaintErasesRowByRowAndAddsNothingToTheScrollback) {
  struct Case {
    int columns, lines;    // the terminal before
    int columns2, lines2;  // and after; the same: a resume
  };
  const Case cases[] = {
      {80, 25, 80, 25}, {80, 25, 81, 25}, {81, 25, 80, 25},   {80, 25, 80, 26},
      {80, 24, 80, 24}, {80, 25, 80, 24}, {100, 40, 100, 40}, {80, 25, 120, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.lines) + " then " + std::to_string(c.columns2) +
                 "x" + std::to_string(c.lines2));
    Rig rig(c.columns, c.lines);
    label_lines(rig.model);
    rig.model.cursor_y = 24;
    rig.draw();
    EXPECT_EQ(rig.term.clears, 1);
    EXPECT_TRUE(rig.term.keypad_application);
    std::string f;
    rig.view.leave(rig.model, f);
    rig.term.play(f);
    EXPECT_FALSE(rig.term.keypad_application);

    FakeTerminal after(c.columns2, c.lines2);  // every cell garbage
    if (c.columns == c.columns2 && c.lines == c.lines2) rig.view.invalidate();
    f.clear();
    rig.view.draw(rig.model, {after.columns, after.lines}, f);
    after.play(f);
    expect_shows(after, rig.model, std::max(0, 24 - (c.lines2 - 1)));
    EXPECT_EQ(after.clears, 0);
    EXPECT_EQ(after.scrollback, std::vector<std::string>{});
    EXPECT_TRUE(after.keypad_application);
    EXPECT_EQ(after.y, std::min(24, c.lines2 - 1));
  }
}

// A window grown taller at a pause in the output, on a terminal that takes
// the last lines of its scrollback back onto the screen: the repaint leaves
// every line where it was, in the scrollback or on the screen, once, however
// much the scrollback had to give, and whether or not the screen shows the
// whole model before or after.
TEST(TerminalView, GrownWindowKeepsTheLinesTheTerminalTookBack) {
  struct Case {
    int columns, lines;    // the terminal before
    int columns2, lines2;  // and after
    int written;           // rows written below the prompt: the scrollback has written - 24, or one more
  };
  const Case cases[] = {
      {80, 25, 80, 30, 40},  {80, 25, 100, 40, 40}, {80, 25, 80, 60, 40}, {80, 25, 80, 30, 26}, {80, 24, 80, 25, 40},
      {80, 24, 100, 40, 40}, {80, 20, 80, 24, 40},  {80, 10, 80, 30, 40}, {80, 25, 80, 26, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.lines) + " then " + std::to_string(c.columns2) +
                 "x" + std::to_string(c.lines2) + " after " + std::to_string(c.written));
    Rig rig(c.columns, c.lines);
    draw_prompt_and_rows(rig, c.written);
    const std::vector<std::string> want = numbered("prompt", 1, c.written);
    ASSERT_EQ(everything(rig.term), want);
    FakeTerminal after = resized(rig.term, c.columns2, c.lines2);
    ASSERT_EQ(everything(after), want);
    std::string f;
    rig.view.draw(rig.model, {after.columns, after.lines}, f);
    after.play(f);
    ASSERT_NO_FATAL_FAILURE(expect_shows(after, rig.model, std::max(0, rig.model.cursor_y - (c.lines2 - 1))));
    EXPECT_EQ(everything(after), want);
    EXPECT_EQ(after.clears, 0);
  }
}

// The window resized, or the program stopped and continued, while output
// still runs: the lines the model scrolled since the last frame reach the
// scrollback before the repaint, each once and in order, as they would have
// without the resize, whether the window grew, shrank, or kept its size.
// And the output goes on from there as before.
TEST(TerminalView, RepaintMidOutputKeepsTheLinesScrolledSinceTheLastFrame) {
  struct Case {
    int columns, lines;    // the terminal before
    int columns2, lines2;  // and after; the same: a resume
    int burst;             // lines written since the last frame
  };
  const Case cases[] = {
      {80, 25, 80, 25, 7},   {80, 25, 80, 25, 60},  {80, 25, 100, 25, 7},  {80, 25, 80, 30, 3},    {80, 25, 80, 30, 40},
      {80, 25, 100, 40, 60}, {80, 24, 80, 25, 1},   {80, 24, 80, 30, 30},  {80, 25, 80, 20, 3},    {80, 25, 80, 20, 40},
      {80, 30, 80, 24, 10},  {80, 25, 80, 10, 100}, {100, 40, 80, 25, 50}, {80, 25, 80, 60, 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.lines) + " then " + std::to_string(c.columns2) +
                 "x" + std::to_string(c.lines2) + " after " + std::to_string(c.burst));
    Rig rig(c.columns, c.lines);
    int written = 40;
    draw_prompt_and_rows(rig, written);
    for (int i = 0; i < c.burst; ++i) write_line(rig.model, "row " + std::to_string(++written));
    FakeTerminal after = resized(rig.term, c.columns2, c.lines2);
    if (c.columns == c.columns2 && c.lines == c.lines2) rig.view.invalidate();
    std::string f;
    rig.view.draw(rig.model, {after.columns, after.lines}, f);
    after.play(f);
    ASSERT_NO_FATAL_FAILURE(expect_shows(after, rig.model, std::max(0, rig.model.cursor_y - (c.lines2 - 1))));
    EXPECT_EQ(everything(after), numbered("prompt", 1, written));
    EXPECT_EQ(after.clears, 0);
    for (int i = 0; i < 30; ++i) write_line(rig.model, "row " + std::to_string(++written));
    f.clear();
    rig.view.draw(rig.model, {after.columns, after.lines}, f);
    after.play(f);
    ASSERT_NO_FATAL_FAILURE(expect_shows(after, rig.model, std::max(0, rig.model.cursor_y - (c.lines2 - 1))));
    EXPECT_EQ(everything(after), numbered("prompt", 1, written));
  }
}

// A line the shell writes from its cursor's row: the text from the first
// column, then a line feed (the terminal's output processing makes the
// shell's LF a CR LF).
void shell_writes(FakeTerminal& t, const std::string& text) {
  t.x = 0;
  t.play(text + "\n");
  t.x = 0;
}

// The program suspended (the stop sequence written), the shell's lines on
// the terminal, the window perhaps resized meanwhile, more of the shell's
// lines (its "fg"), and the program continued: every line the program wrote
// is in the scrollback or on the screen once, in order, and so is each of the
// shell's, whatever the terminal took back from its scrollback when the
// window grew and however far the shell scrolled. Output that ran when the
// suspension came keeps the lines it scrolled since the last frame too.
TEST(TerminalView, ResumeAfterASuspensionShowsEveryLineOnce) {
  struct Case {
    int columns, lines;    // the terminal before
    int columns2, lines2;  // while stopped; the same: no resize
    int shell_lines;       // the shell writes this many before the resize, two after
    int burst;             // lines the model scrolled since the last frame, before the stop
  };
  const Case cases[] = {
      {80, 25, 80, 25, 2, 0},  {80, 25, 80, 30, 2, 0},  {80, 25, 80, 60, 2, 0}, {80, 25, 100, 40, 2, 0},
      {80, 25, 80, 20, 2, 0},  {80, 25, 120, 25, 2, 0}, {80, 24, 80, 24, 3, 0}, {80, 25, 80, 30, 40, 0},
      {80, 25, 80, 30, 2, 10}, {80, 25, 80, 25, 2, 60}, {80, 20, 80, 20, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.lines) + " then " + std::to_string(c.columns2) +
                 "x" + std::to_string(c.lines2) + ", " + std::to_string(c.shell_lines) + " shell lines, burst " +
                 std::to_string(c.burst));
    Rig rig(c.columns, c.lines);
    int written = 40;
    draw_prompt_and_rows(rig, written);
    for (int i = 0; i < c.burst; ++i) write_line(rig.model, "row " + std::to_string(++written));
    rig.term.play(std::string(TerminalView::stop_sequence()));
    std::vector<std::string> shell;
    for (int i = 0; i < c.shell_lines; ++i) {
      shell.push_back("$ shell " + std::to_string(i));
      shell_writes(rig.term, shell.back());
    }
    FakeTerminal after = resized(rig.term, c.columns2, c.lines2);
    for (const char* l : {"$ fg", "program"}) {
      shell.emplace_back(l);
      shell_writes(after, l);
    }
    rig.view.resume();
    std::string f;
    rig.view.draw(rig.model, {after.columns, after.lines}, f);
    after.play(f);
    ASSERT_NO_FATAL_FAILURE(expect_shows(after, rig.model, std::max(0, rig.model.cursor_y - (c.lines2 - 1))));
    EXPECT_EQ(after.clears, 0);
    std::vector<std::string> programs, shells;
    for (const std::string& l : everything(after))
      (l.starts_with("$ ") || l == "program" ? shells : programs).push_back(l);
    EXPECT_EQ(programs, numbered("prompt", 1, written));
    EXPECT_EQ(shells, shell);
  }
}

TEST(TerminalView, InvalidateRepaintsWhatTheShellOverwrote) {
  Rig rig(80, 25);
  label_lines(rig.model);
  rig.draw();
  for (auto& c : rig.term.cells) c = {"$", 0x07};  // e.g. "Stopped" and a shell prompt
  rig.view.invalidate();
  rig.draw();
  expect_shows(rig.term, rig.model, 0);
}

TEST(TerminalView, EveryByteIsAGlyphAndNoControlReachesTheTerminal) {
  for (bool in_utf8 : {true, false}) {
    Rig rig(80, 25, in_utf8 ? TerminalCharset::utf8() : TerminalCharset::ascii());
    for (int b = 0; b < 256; ++b) rig.model.at(b % 80, b / 80).ch = static_cast<std::uint8_t>(b);
    std::string f = rig.draw();  // the fake terminal fails on any raw control
    for (int b = 0; b < 256; ++b) {
      const std::string& g = rig.term.at(b % 80, b / 80).glyph;
      if (in_utf8) {
        EXPECT_EQ(g, utf8(cp852::glyph(static_cast<std::uint8_t>(b)))) << b;
      } else {
        // Byte 0 is a blank on the PC; what ASCII lacks is a question mark.
        bool printable = b >= 0x20 && b < 0x7F;
        EXPECT_EQ(g, b == 0 ? " " : printable ? std::string(1, static_cast<char>(b)) : "?") << b;
      }
    }
    if (!in_utf8) {
      EXPECT_EQ(rig.term.non_ascii, 0);
    }
    EXPECT_EQ(rig.term.bells, 0);
  }
}

TEST(TerminalView, PolishLettersAppearAsThemselves) {
  Rig rig(80, 25);
  const std::uint8_t word[] = {0xBE, 0xA2, 0x88, 0x86};  // "żółć" in code page 852
  for (int i = 0; i < 4; ++i) rig.model.at(i, 0).ch = word[i];
  rig.draw();
  std::string shown;
  for (int i = 0; i < 4; ++i) shown += rig.term.at(i, 0).glyph;
  EXPECT_EQ(shown, "żółć");
}

// A Latin-2 terminal: the Polish letters are its own single bytes, and what
// it lacks (box drawing, the control pictures) is '?'. The charset holds
// only the letters drawn here, as a host would give them (the whole set, as
// iconv makes it, is the codeset tests' own).
TEST(TerminalView, Latin2TerminalShowsThePolishLetters) {
  std::array<char32_t, 256> characters{};
  for (int b = 0x20; b < 0x7F; ++b) characters[static_cast<std::size_t>(b)] = static_cast<char32_t>(b);
  const std::pair<std::uint8_t, char32_t> letters[] = {{0xBF, U'ż'}, {0xF3, U'ó'}, {0xB3, U'ł'}, {0xE6, U'ć'},
                                                       {0xA1, U'Ą'}, {0xCA, U'Ę'}, {0xA6, U'Ś'}};
  for (const auto& [byte, c] : letters) characters[byte] = c;
  const TerminalCharset latin2 = TerminalCharset::single_byte(characters);
  EXPECT_FALSE(latin2.is_utf8());
  Rig rig(80, 25, latin2);
  rig.term.single_byte = true;
  // "żółć ĄĘŚ" in code page 852, a box corner, a smiley.
  const std::uint8_t cp852_bytes[] = {0xBE, 0xA2, 0x88, 0x86, ' ', 0xA4, 0xA8, 0x97, 0xC9, 0x01};
  const std::string latin2_bytes = "\xBF\xF3\xB3\xE6 \xA1\xCA\xA6??";
  for (std::size_t i = 0; i < sizeof cp852_bytes; ++i) rig.model.at(static_cast<int>(i), 0).ch = cp852_bytes[i];
  rig.draw();
  std::string shown;
  for (std::size_t i = 0; i < sizeof cp852_bytes; ++i) shown += rig.term.at(static_cast<int>(i), 0).glyph;
  EXPECT_EQ(shown, latin2_bytes);
}

// Light grey on black, the PC's usual colours, is shown in the terminal's
// own colours (SGR 0), whatever the user made them; every other attribute
// in SGR colours of its own. A cell that goes back to light grey on black
// goes back to the terminal's colours, and so do erased and scrolled rows.
TEST(TerminalView, ColoursBecomeSgrAndLightGreyOnBlackIsTheTerminalsOwn) {
  Rig rig(80, 25);
  const std::uint8_t attrs[] = {0x1E, 0x07, 0x4F, 0x02, 0x07, 0x70, 0x08, 0x0F, 0x00, 0x17, 0x07};
  auto paint = [&](int shift) {
    for (int i = 0; i < 80; ++i) rig.model.at(i, 3) = {static_cast<std::uint8_t>(97 + i % 26), attrs[(i + shift) % 11]};
  };
  paint(0);
  rig.model.at(10, 5) = {' ', 0x1E};  // a blank in colours is no erase
  rig.draw();
  expect_shows(rig.term, rig.model, 0);
  for (int shift = 1; shift < 11; ++shift) {
    paint(shift);
    rig.draw();
    ASSERT_NO_FATAL_FAILURE(expect_shows(rig.term, rig.model, 0)) << shift;
  }
  rig.model = TextScreen();
  rig.draw();
  expect_shows(rig.term, rig.model, 0);
}

TEST(TerminalView, BellRingsOnceWithTheNextFrame) {
  Rig rig(80, 25);
  rig.draw();
  rig.view.ring_bell();
  rig.view.ring_bell();
  rig.draw();
  EXPECT_EQ(rig.term.bells, 1);
  rig.draw();
  EXPECT_EQ(rig.term.bells, 1);
}

TEST(TerminalView, LeavePlacesTheCursorForTheShell) {
  struct Case {
    int lines;
    int cursor_x, cursor_y;
    int content_below;  // a non-blank line below the cursor, or -1
    int want_x, want_y;
    bool line_end;  // the last row is taken: the view moves on with CR LF
  };
  const Case cases[] = {
      {25, 0, 12, -1, 0, 12, false},  // at the model's cursor
      {25, 7, 3, -1, 7, 3, false},    // mid-line: the shell continues that line, as on the PC
      {25, 4, 3, 10, 0, 11, false},   // content below: under it
      {25, 4, 3, 24, 0, 24, true},   {24, 0, 24, -1, 0, 23, false},  // 80x24 with the cursor on the model's last line
      {10, 4, 3, 20, 4, 3, false},                                   // content below, but not on the terminal: mid-line
  };
  for (const Case& c : cases) {
    Rig rig(80, c.lines);
    rig.model.at(0, 0).ch = 'x';
    if (c.content_below >= 0) rig.model.at(3, c.content_below).ch = 'y';
    rig.model.cursor_x = c.cursor_x;
    rig.model.cursor_y = c.cursor_y;
    rig.draw();
    // What the console asks before a message on standard error.
    const TerminalView::ShellCursor shell = rig.view.shell_cursor(rig.model);
    EXPECT_EQ(shell.column, c.want_x) << c.cursor_y;
    EXPECT_EQ(shell.row, c.line_end ? c.lines : c.want_y) << c.cursor_y;
    std::string f;
    rig.view.leave(rig.model, f);
    EXPECT_EQ(f.ends_with(std::string(TerminalView::reset_sequence())), true);
    std::string moves = f.substr(0, f.size() - TerminalView::reset_sequence().size());
    bool has_line_end = moves.ends_with("\r\n");
    EXPECT_EQ(has_line_end, c.line_end) << c.cursor_y;
    if (has_line_end) moves.resize(moves.size() - 2);
    rig.term.play(moves + std::string(TerminalView::reset_sequence()));
    EXPECT_EQ(rig.term.x, c.want_x) << c.cursor_y;
    EXPECT_EQ(rig.term.y, c.want_y) << c.cursor_y;
    EXPECT_EQ(rig.term.attr, default_colours);
    EXPECT_TRUE(rig.term.cursor_visible);
    EXPECT_FALSE(rig.term.keypad_application);
  }
}

}  // namespace
}  // namespace platform

// Tests of the integer programs' console layer: the line editor and its
// recall keys, the screen writer's wrap, scroll and control bytes, the screen
// clear, the key wait with two-code keys, the break key, and the byte stream
// used when standard output is not a terminal.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "intcon/console.hpp"
#include "platform/core/break_flag.hpp"
#include "platform/core/exit.hpp"
#include "platform/core/scripted.hpp"
#include "tests/intcon/support.hpp"

namespace {

using platform::ScriptedPcConsole;
using Output = ScriptedPcConsole::Output;

using intcon_test::exit_status;

// The console layer as Io builds it: the screen writer, and the console
// around it that echoes through it.
struct Layer {
  explicit Layer(platform::PcConsole& pc) : writer(pc), console(pc, writer) {}
  // A write statement's end, as Io ends one: the writer's, then the break key.
  void statement_end() {
    writer.statement_end();
    console.check_break();
  }
  intcon::ScreenWriter writer;
  intcon::Console console;
};

// The line held in the input line buffer, CR LF included.
std::string held_line(const intcon::Console& c) { return std::string(c.held_line()); }

// Takes `count` bytes of the line just read, as the reader would.
void take(intcon::Console& c, int count) {
  for (int i = 0; i < count; ++i) {
    ASSERT_TRUE(c.has_unread_byte());
    c.consume_byte();
  }
}

// Takes the line just read as the reader would: all of it consumed.
void use_up(intcon::Console& c) {
  while (c.has_unread_byte()) c.consume_byte();
}

// ---- The line editor ----

struct EditorCase {
  const char* name;
  std::string previous;  // a line used up before, for the recall keys ("" for none)
  std::string keys;
  std::string line;  // what the buffer holds afterwards, without its CR LF
  std::string echo;  // bytes written while this line was typed
};

class LineEditor : public testing::TestWithParam<EditorCase> {};

TEST_P(LineEditor, StoresAndEchoes) {
  const EditorCase& t = GetParam();
  ScriptedPcConsole pc;
  Layer layer(pc);
  intcon::Console& c = layer.console;
  if (!t.previous.empty()) {
    pc.type(t.previous + "\r");
    c.read_console_line();
    use_up(c);
  }
  const std::size_t before = pc.bytes.size();
  pc.type(t.keys);
  c.read_console_line();
  EXPECT_EQ(held_line(c), t.line + "\r\n");
  EXPECT_EQ(c.read_pos(), 0);
  EXPECT_EQ(pc.bytes.substr(before), t.echo);
}

const std::string bs_erase = "\b \b";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Keys, LineEditor,
    testing::Values(
        EditorCase{"plain", "", "abc\r", "abc", "abc\r\n"},
        EditorCase{"empty", "", "\r", "", "\r\n"},
        EditorCase{"backspace", "", "ab\bc\r", "ac", "ab" + bs_erase + "c\r\n"},
        EditorCase{"ctrl_s_as_backspace", "", "ab\x13" "c\r", "ac", "ab" + bs_erase + "c\r\n"},
        EditorCase{"backspace_at_start_does_nothing", "", "\b\bx\r", "x", "x\r\n"},
        EditorCase{"esc_erases_all", "", "abc\x1b" "d\r", "d",
                   "abc" + bs_erase + bs_erase + bs_erase + "d\r\n"},
        EditorCase{"ctrl_a_as_esc", "", "ab\x01" "\r", "", "ab" + bs_erase + bs_erase + "\r\n"},
        EditorCase{"controls_ignored", "", "a\x1a\t\x03\n\x07\x1f" "b\r", "ab", "ab\r\n"},
        EditorCase{"high_and_del_bytes_stored", "", "\x7f\x80\xff\r", "\x7f\x80\xff",
                   "\x7f\x80\xff\r\n"},
        EditorCase{"ctrl_f_rest_of_line", "123", "9\x06\r", "923", "923\r\n"},
        EditorCase{"ctrl_d_one_char", "123", "9\x04\r", "92", "92\r\n"},
        EditorCase{"ctrl_f_whole_line", "123", "\x06\r", "123", "123\r\n"},
        EditorCase{"ctrl_d_stops_at_line_end", "12", "\x04\x04\x04\x04\r", "12", "12\r\n"},
        EditorCase{"ctrl_f_recalls_blanks", "1 2 ", "\x06\r", "1 2 ", "1 2 \r\n"},
        EditorCase{"ctrl_d_recalls_a_blank", " 5", "\x04\x04\r", " 5", " 5\r\n"},
        // Typing overwrites the earlier line in place, so recall brings back what was typed.
        EditorCase{"typing_overwrites_what_recall_copies", "abc", "x\b\x06\r", "xbc", "x" + bs_erase + "xbc\r\n"},
        // Typing past the mark raises it: what was typed and erased comes back.
        EditorCase{"mark_rises_with_typing", "12", "abcde\x1b\x06\r", "abcde",
                   "abcde" + bs_erase + bs_erase + bs_erase + bs_erase + bs_erase + "abcde\r\n"},
        EditorCase{"first_line_recalls_nothing", "", "\x06\x04x\r", "x", "x\r\n"}),
    [](const testing::TestParamInfo<EditorCase>& p) { return std::string(p.param.name); });
// clang-format on

TEST(LineEditor, RecallCopiesOnlyTheLineJustUsed) {
  // "12345" then "ab": the buffer holds "ab\r\n5\r\n"; the mark is 4, so the
  // 5 of the older line is never recalled.
  ScriptedPcConsole pc;
  Layer layer(pc);
  intcon::Console& c = layer.console;
  pc.type("12345\rab\r\x06\x04\x04\r");
  c.read_console_line();
  use_up(c);
  c.read_console_line();
  use_up(c);
  c.read_console_line();
  EXPECT_EQ(c.recall_mark(), 4);
  EXPECT_EQ(held_line(c), "ab\r\n");
}

TEST(LineEditor, MarkIsTheReadPositionAtTheStart) {
  ScriptedPcConsole pc;
  Layer layer(pc);
  intcon::Console& c = layer.console;
  pc.type("12345\r\x06\r");
  c.read_console_line();
  take(c, 3);  // only "123" taken
  c.read_console_line();
  EXPECT_EQ(held_line(c), "123\r\n");
}

TEST(LineEditor, HoldsAtMost126Characters) {
  ScriptedPcConsole pc;
  Layer layer(pc);
  intcon::Console& c = layer.console;
  pc.type(std::string(130, 'x') + "\r");
  c.read_console_line();
  EXPECT_EQ(held_line(c), std::string(126, 'x') + "\r\n");
  EXPECT_EQ(pc.bytes, std::string(126, 'x') + "\r\n");  // the ignored keys are not echoed
  EXPECT_EQ(c.end_pos(), intcon::Console::buffer_size);

  // Erasing makes room again.
  use_up(c);
  pc.type(std::string(126, 'y') + "z\bw\r");
  c.read_console_line();
  EXPECT_EQ(held_line(c), std::string(125, 'y') + "w\r\n");

  // Recall stops at the limit too.
  use_up(c);
  pc.type("\x06q\r");
  c.read_console_line();
  EXPECT_EQ(held_line(c), std::string(125, 'y') + "w\r\n");
}

TEST(LineEditor, TwoCodeKeyIsIgnoredAndLeavesNothingPending) {
  ScriptedPcConsole pc;
  Layer layer(pc);
  intcon::Console& c = layer.console;
  pc.type("a").press(platform::two_code_key(platform::scan::up)).type("b\r").type("k");
  c.read_console_line();
  EXPECT_EQ(held_line(c), "ab\r\n");
  EXPECT_EQ(c.pending_second(), 0);
  EXPECT_EQ(c.wait_key(), 'k');
}

TEST(LineEditor, EraseInFirstColumnStaysOnItsLine) {
  ScriptedPcConsole pc;
  Layer layer(pc);
  intcon::Console& c = layer.console;
  // 80 characters fill line 1 and put the cursor at the start of line 2.
  pc.type(std::string(80, 'a') + "b\b\b\r");
  c.read_console_line();
  EXPECT_EQ(held_line(c), std::string(79, 'a') + "\r\n");
  EXPECT_EQ(pc.model.text(0), std::string(80, 'a'));  // the erased 'a' stays visible above
  EXPECT_EQ(pc.model.text(1), "");
  EXPECT_EQ(pc.model.cursor_y, 2);
}

TEST(LineEditor, EndOfInputEntersAPartLineAndThenEnds) {
  ScriptedPcConsole pc;
  Layer layer(pc);
  intcon::Console& c = layer.console;
  pc.type("12");
  c.read_console_line();
  EXPECT_EQ(held_line(c), "12\r\n");
  EXPECT_EQ(pc.bytes, "12\r\n");
  EXPECT_FALSE(c.input_ended());

  use_up(c);
  c.read_console_line();
  EXPECT_TRUE(c.input_ended());
  EXPECT_EQ(c.read_pos(), c.end_pos());
  EXPECT_EQ(pc.bytes, "12\r\n");  // nothing echoed for the empty end

  const int reads = pc.key_reads;
  c.read_console_line();  // once ended, the keyboard is not asked again
  EXPECT_EQ(pc.key_reads, reads);
}

TEST(LineEditor, EndOfInputAfterErasingEverythingIsAnEnd) {
  ScriptedPcConsole pc;
  Layer layer(pc);
  intcon::Console& c = layer.console;
  pc.type("ab\x1b");
  c.read_console_line();
  EXPECT_TRUE(c.input_ended());
}

// ---- The screen writer ----

void write_all(Layer& layer, const std::string& s) {
  for (char ch : s) layer.writer.screen_write(static_cast<std::uint8_t>(ch));
}

// The view is kept up to date during long output: on a screen no byte log
// watches, every line feed tells the platform (which looks at the clock only
// now and then), even within one write statement; with a byte log, every
// statement end does.
TEST(ScreenWriter, OutputTellsThePlatformAtEveryLineFeedOrStatement) {
  struct Case {
    bool logged;
    int lines;  // each a character and CR LF, in one statement
    int statements;
    int told;  // output_done calls
  };
  const Case cases[] = {{false, 100, 1, 100}, {false, 3, 5, 15}, {true, 100, 1, 1}, {true, 3, 5, 5}};
  for (const Case& t : cases) {
    SCOPED_TRACE(std::to_string(t.logged) + " " + std::to_string(t.lines) + "x" + std::to_string(t.statements));
    ScriptedPcConsole pc(Output::screen, t.logged ? ScriptedPcConsole::Log::bytes : ScriptedPcConsole::Log::none);
    Layer layer(pc);
    for (int s = 0; s < t.statements; ++s) {
      for (int i = 0; i < t.lines; ++i) write_all(layer, "*\r\n");
      layer.statement_end();
    }
    EXPECT_EQ(pc.outputs_done, t.told);
  }
}

TEST(ScreenWriter, ControlBytes) {
  ScriptedPcConsole pc;
  Layer layer(pc);
  write_all(layer, "abc\b\bX");  // backspace moves back and erases nothing
  EXPECT_EQ(pc.model.text(0), "aXc");
  EXPECT_EQ(pc.model.cursor_x, 2);

  write_all(layer, "\r\b\bY");  // CR to column 1; backspace stops there
  EXPECT_EQ(pc.model.text(0), "YXc");

  write_all(layer, "\n");  // LF keeps the column
  EXPECT_EQ(pc.model.cursor_x, 1);
  EXPECT_EQ(pc.model.cursor_y, 1);

  write_all(layer, "\a");
  EXPECT_EQ(pc.bells, 1);
  EXPECT_EQ(pc.model.cursor_x, 1);
  EXPECT_EQ(pc.model.text(1), "");

  // Every other byte is a character, escape and NUL included.
  write_all(layer, std::string("\x1b\t\x0c\x1a", 4) + std::string(1, '\0'));
  EXPECT_EQ(pc.model.raw_text(1).substr(0, 7), std::string(" \x1b\t\x0c\x1a", 5) + std::string(1, '\0') + " ");
  EXPECT_EQ(pc.bytes, std::string("abc\b\bX\r\b\bY\n\a\x1b\t\x0c\x1a", 16) + std::string(1, '\0'));
}

TEST(ScreenWriter, LineOf80LeavesAnEmptyLineAfterIt) {
  ScriptedPcConsole pc;
  Layer layer(pc);
  write_all(layer, std::string(79, 'a'));
  EXPECT_EQ(pc.model.cursor_x, 79);
  write_all(layer, "b");
  EXPECT_EQ(pc.model.cursor_x, 0);  // on to the next line at once
  EXPECT_EQ(pc.model.cursor_y, 1);
  write_all(layer, "\r\nnext");
  EXPECT_EQ(pc.model.text(0), std::string(79, 'a') + "b");
  EXPECT_EQ(pc.model.text(1), "");
  EXPECT_EQ(pc.model.text(2), "next");
}

TEST(ScreenWriter, ScrollsAtTheBottomInTheConsoleColours) {
  ScriptedPcConsole pc(Output::screen, ScriptedPcConsole::Log::bytes, 0x9E);  // blinking yellow on blue
  pc.model.clear(0x07);
  Layer layer(pc);
  EXPECT_EQ(layer.writer.attribute(), 0x1E);
  for (int y = 0; y < 25; ++y) write_all(layer, (y == 0 ? "" : "\r\n") + std::string("L") + std::to_string(y));
  EXPECT_EQ(pc.model.cursor_y, 24);
  EXPECT_EQ(pc.model.scroll_count(), 0u);

  write_all(layer, "\n");
  EXPECT_EQ(pc.model.scroll_count(), 1u);
  EXPECT_EQ(pc.model.cursor_y, 24);
  EXPECT_EQ(pc.model.cursor_x, 3);
  EXPECT_EQ(pc.model.text(0), "L1");
  EXPECT_EQ(pc.model.text(23), "L24");
  for (int x = 0; x < 80; ++x) EXPECT_EQ(pc.model.at(x, 24), (platform::Cell{' ', 0x1E}));
  EXPECT_EQ(pc.model.at(0, 23), (platform::Cell{'L', 0x1E}));

  // The last column of the bottom line scrolls as well.
  // Built by appending: GCC 12 warns falsely (-Wrestrict) on "\r" + std::string at -O3.
  write_all(layer, std::string("\r").append(80, 'z'));
  EXPECT_EQ(pc.model.scroll_count(), 2u);
  EXPECT_EQ(pc.model.text(23), std::string(80, 'z'));
  EXPECT_EQ(pc.model.text(24), "");
}

TEST(ScreenWriter, EnterOnTheBottomLineScrolls) {
  ScriptedPcConsole pc;
  pc.model.cursor_y = 24;
  pc.model.at(0, 0).ch = 'T';
  Layer layer(pc);
  intcon::Console& c = layer.console;
  pc.type("ab\r");
  c.read_console_line();
  EXPECT_EQ(pc.model.text(23), "ab");
  EXPECT_EQ(pc.model.text(24), "");
  EXPECT_EQ(pc.model.cursor_y, 24);
  EXPECT_EQ(pc.model.cursor_x, 0);
  EXPECT_EQ(pc.model.text(0), "");  // the old top line is gone
}

TEST(ScreenWriter, StartsAtTheCursorItFinds) {
  ScriptedPcConsole pc;
  pc.model.cursor_x = 5;
  pc.model.cursor_y = 3;
  Layer layer(pc);
  write_all(layer, "x");
  EXPECT_EQ(pc.model.at(5, 3).ch, 'x');
}

TEST(ScreenWriter, WithoutByteLogTheModelComesOutTheSame) {
  // The real console logs nothing, so its characters take the direct path;
  // it must put every cell and the cursor where the logged path does.
  std::string bytes;
  for (int i = 0; i < 3000; ++i) {
    bytes += static_cast<char>('!' + i % 90);
    if (i % 97 == 0) bytes += "\r\n";
    if (i % 41 == 0) bytes += "\b\b";
    if (i % 173 == 0) bytes += "\r";
    if (i % 59 == 0) bytes += "\n";
  }
  ScriptedPcConsole logged;
  ScriptedPcConsole plain(Output::screen, ScriptedPcConsole::Log::none);
  {
    Layer a(logged);
    Layer b(plain);
    write_all(a, bytes);
    write_all(b, bytes);
  }
  EXPECT_GT(logged.model.scroll_count(), 10u);
  for (int y = 0; y < 25; ++y) EXPECT_EQ(plain.model.text(y), logged.model.text(y)) << y;
  EXPECT_EQ(plain.model.cursor_x, logged.model.cursor_x);
  EXPECT_EQ(plain.model.cursor_y, logged.model.cursor_y);
  EXPECT_TRUE(plain.bytes.empty());
}

// A plain screen holds a line's characters back while they are written, but
// whoever looks at a key read sees every one, the wrap after the last column
// included.
TEST(ScreenWriter, PlainScreenIsUpToDateAtEveryKeyRead) {
  struct Case {
    std::string written;
    std::string line0, line1;
    int x, y;
  };
  const Case cases[] = {
      {std::string(80, 'a') + "bcdef", std::string(80, 'a'), "bcdef", 5, 1},
      {std::string(80, 'a'), std::string(80, 'a'), "", 0, 1},
      {"abc\rX", "Xbc", "", 1, 0},
      {"abc\b\b", "abc", "", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    ScriptedPcConsole pc(Output::screen, ScriptedPcConsole::Log::none);
    std::string seen0, seen1;
    int x = -1, y = -1;
    pc.on_key_read = [&](ScriptedPcConsole& p) {
      seen0 = p.model.text(0);
      seen1 = p.model.text(1);
      x = p.model.cursor_x;
      y = p.model.cursor_y;
    };
    pc.type("k");
    Layer layer(pc);
    write_all(layer, c.written);
    EXPECT_EQ(layer.console.wait_key(), 'k');
    EXPECT_EQ(seen0, c.line0);
    EXPECT_EQ(seen1, c.line1);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
}

TEST(ScreenWriter, CursorMovedWhileWaitingIsTaken) {
  ScriptedPcConsole pc(Output::screen, ScriptedPcConsole::Log::none);
  {
    Layer layer(pc);
    intcon::Console& c = layer.console;
    write_all(layer, "ab");
    pc.on_key_read = [](ScriptedPcConsole& p) {
      p.model.cursor_x = 10;
      p.model.cursor_y = 4;
    };
    pc.type("x");
    EXPECT_EQ(c.wait_key(), 'x');
    write_all(layer, "y");
  }  // a plain screen's characters reach the model by the console's end at the latest
  EXPECT_EQ(pc.model.text(0), "ab");
  EXPECT_EQ(pc.model.at(10, 4).ch, 'y');
  EXPECT_EQ(pc.model.cursor_x, 11);
}

// ---- Screen clear ----

TEST(ClearScreen, BlanksInConsoleColoursAndLeavesInputAlone) {
  ScriptedPcConsole pc(Output::screen, ScriptedPcConsole::Log::bytes, 0x1F);
  Layer layer(pc);
  intcon::Console& c = layer.console;
  pc.type("abc\r").press(platform::two_code_key(platform::scan::f1)).type("zq");
  c.read_console_line();
  take(c, 1);
  EXPECT_EQ(c.wait_key(), 0);
  const std::size_t keys = pc.keys_left();
  platform::break_flag = 1;  // not acted on by the clear

  c.clear_screen();
  platform::break_flag = 0;

  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 80; ++x) ASSERT_EQ(pc.model.at(x, y), (platform::Cell{' ', 0x1F}));
  EXPECT_EQ(pc.model.cursor_x, 0);
  EXPECT_EQ(pc.model.cursor_y, 0);
  write_all(layer, "Q");  // writing goes on from the top left
  EXPECT_EQ(pc.model.text(0), "Q");
  EXPECT_EQ(pc.model.text(1), "");
  EXPECT_EQ(held_line(c), "abc\r\n");
  EXPECT_EQ(c.read_pos(), 1);
  EXPECT_EQ(pc.keys_left(), keys);
  EXPECT_EQ(c.wait_key(), platform::scan::f1);  // the pending second code survived
  EXPECT_EQ(c.wait_key(), 'z');
}

// ---- Key wait ----

TEST(WaitKey, CharacterKeysNoEcho) {
  ScriptedPcConsole pc;
  Layer layer(pc);
  intcon::Console& c = layer.console;
  pc.type("a\x03\r\x1b");
  EXPECT_EQ(c.wait_key(), 'a');
  EXPECT_EQ(c.wait_key(), 3);  // Ctrl-C as a key is just code 3
  EXPECT_EQ(c.wait_key(), 13);
  EXPECT_EQ(c.wait_key(), 27);
  EXPECT_EQ(pc.bytes, "");
  EXPECT_EQ(pc.model.cursor_x, 0);
  EXPECT_EQ(c.end_pos(), 0);
}

TEST(WaitKey, TwoCodeKeySatisfiesTwoWaits) {
  ScriptedPcConsole pc;
  Layer layer(pc);
  intcon::Console& c = layer.console;
  pc.press(platform::two_code_key(platform::scan::left)).type("x");
  EXPECT_EQ(c.wait_key(), 0);
  const int reads = pc.key_reads;
  EXPECT_EQ(c.wait_key(), platform::scan::left);
  EXPECT_EQ(pc.key_reads, reads);  // taken without waiting
  EXPECT_EQ(c.wait_key(), 'x');
}

TEST(WaitKey, LineTypedInBetweenClearsThePendingCode) {
  ScriptedPcConsole pc;
  Layer layer(pc);
  intcon::Console& c = layer.console;
  pc.press(platform::two_code_key(platform::scan::f5)).type("1\r").type("y");
  EXPECT_EQ(c.wait_key(), 0);
  c.read_console_line();
  EXPECT_EQ(c.wait_key(), 'y');
}

TEST(WaitKey, EndOfInputReturnsAtOnce) {
  ScriptedPcConsole pc;
  Layer layer(pc);
  intcon::Console& c = layer.console;
  pc.press(platform::two_code_key(platform::scan::home));
  EXPECT_EQ(c.wait_key(), 0);
  EXPECT_EQ(c.wait_key(), platform::scan::home);
  EXPECT_EQ(c.wait_key(), 0);
  EXPECT_TRUE(c.input_ended());
  const int reads = pc.key_reads;
  EXPECT_EQ(c.wait_key(), 0);
  EXPECT_EQ(pc.key_reads, reads);
}

// ---- The break key ----

struct BreakCase {
  const char* name;
  std::function<void(ScriptedPcConsole&)> script;
  std::function<void(Layer&)> steps;
  std::string bytes;  // everything written, "^C" CR LF last
};

class BreakKey : public testing::TestWithParam<BreakCase> {};

TEST_P(BreakKey, EndsWithCaretCAndStatus255) {
  const BreakCase& t = GetParam();
  for (Output out : {Output::screen, Output::stream}) {
    ScriptedPcConsole pc(out);
    t.script(pc);
    int status = 0;
    {
      Layer layer(pc);
      status = exit_status([&] { t.steps(layer); });
    }
    EXPECT_EQ(status, 255);
    EXPECT_EQ(pc.bytes, t.bytes);
    EXPECT_EQ(platform::break_flag, 0);
    EXPECT_EQ(pc.keys_left(), 0u);  // keys typed ahead are dropped
    EXPECT_GE(pc.typeahead_discards, 1);
    if (out == Output::stream) {
      EXPECT_EQ(pc.stream, t.bytes);
    }
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Points, BreakKey,
    testing::Values(
        BreakCase{"line_input",
                  [](ScriptedPcConsole& pc) { pc.type("ab").press_break().type("cd\r5\r"); },
                  [](Layer& l) { l.console.read_console_line(); }, "ab^C\r\n"},
        BreakCase{"line_input_ctrl_c_key_ignored",
                  [](ScriptedPcConsole& pc) { pc.type("a\x03").press_break().type("b\r"); },
                  [](Layer& l) { l.console.read_console_line(); }, "a^C\r\n"},
        BreakCase{"wait_key",
                  [](ScriptedPcConsole& pc) { pc.press_break().type("x"); },
                  [](Layer& l) {
                    l.writer.screen_write('>');
                    l.console.wait_key();
                  },
                  ">^C\r\n"},
        BreakCase{"wait_key_with_pending_code",
                  [](ScriptedPcConsole& pc) { pc.press(platform::two_code_key(platform::scan::f2)).type("x"); },
                  [](Layer& l) {
                    l.console.wait_key();
                    platform::break_flag = 1;  // comes while the program works
                    l.console.wait_key();
                  },
                  "^C\r\n"},
        BreakCase{"flag_set_before_a_read",
                  [](ScriptedPcConsole& pc) { pc.type("x\r"); },
                  [](Layer& l) {
                    platform::break_flag = 1;
                    l.console.read_console_line();
                  },
                  "^C\r\n"},
        BreakCase{"statement_end",
                  [](ScriptedPcConsole& pc) { pc.type("x").break_after_bytes(2); },
                  [](Layer& l) {
                    for (char ch : std::string("abcd")) {
                      l.writer.screen_write(static_cast<std::uint8_t>(ch));
                      l.statement_end();
                    }
                  },
                  "ab^C\r\n"}),
    [](const testing::TestParamInfo<BreakCase>& p) { return std::string(p.param.name); });
// clang-format on

TEST(BreakKey, NothingHappensWithoutIt) {
  ScriptedPcConsole pc;
  Layer layer(pc);
  intcon::Console& c = layer.console;
  c.check_break();
  layer.statement_end();
  EXPECT_EQ(pc.bytes, "");
}

// ---- The byte stream ----

TEST(ByteStream, EveryByteInOrderAndNothingForTheClear) {
  ScriptedPcConsole pc(Output::stream);
  std::string seen_at_read;
  pc.on_key_read = [&](ScriptedPcConsole& p) {
    if (seen_at_read.empty()) seen_at_read = p.stream;
  };
  {
    Layer layer(pc);
    intcon::Console& c = layer.console;
    c.clear_screen();
    write_all(layer, "P: \a");
    pc.type("ab\bc\r");
    c.read_console_line();
    write_all(layer, "end\r\n");
  }
  EXPECT_EQ(seen_at_read, "P: \a");  // the prompt is out before the keyboard is read
  EXPECT_EQ(pc.stream, "P: \aab\b \bc\r\nend\r\n");
  EXPECT_EQ(pc.bytes, pc.stream);
  EXPECT_EQ(pc.bells, 0);  // the bell is byte 7 in the stream
}

TEST(ByteStream, LongOutputArrivesWholeAtExit) {
  ScriptedPcConsole pc(Output::stream);
  std::string expected;
  for (int i = 0; i < 100000; ++i) expected += static_cast<char>('a' + i % 26);
  int status = 0;
  {
    Layer layer(pc);
    intcon::Console& c = layer.console;
    status = exit_status([&] {
      write_all(layer, expected);
      c.exit(7);
    });
  }
  EXPECT_EQ(status, 7);
  EXPECT_EQ(pc.stream, expected);
}

TEST(ByteStream, WithoutByteLogEveryByteArrivesInOrder) {
  ScriptedPcConsole pc(Output::stream, ScriptedPcConsole::Log::none);
  std::string expected;
  for (int i = 0; i < 200000; ++i) expected += static_cast<char>(i % 256);
  std::string seen_at_read;
  pc.on_key_read = [&](ScriptedPcConsole& p) { seen_at_read = p.stream; };
  pc.type("k");
  {
    Layer layer(pc);
    intcon::Console& c = layer.console;
    write_all(layer, expected.substr(0, 50000));
    EXPECT_EQ(c.wait_key(), 'k');
    write_all(layer, expected.substr(50000));
  }
  EXPECT_EQ(seen_at_read, expected.substr(0, 50000));
  EXPECT_EQ(pc.stream, expected);
  EXPECT_EQ(pc.bells, 0);
}

}  // namespace

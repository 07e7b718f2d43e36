// notecombo and startri run for real: through pipes, where the screen is a
// byte stream with CR LF line ends, and in a tmux pane of 80x25, where the
// terminal shows the screen model and the interrupt key is the break key.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <sstream>
#include <string>
#include <string_view>

#include "tests/e2e/harness.hpp"
#include "tests/intcon/transcripts.hpp"

namespace {

using namespace std::chrono_literals;

const std::string notecombo_prompt = "Podaj liczby banknotow 50, 20, 10 oraz kwote: ";
const std::string startri_prompt = "Podaj wysokosc trojkata: ";

// ---- Through pipes ----

TEST(IntconPipes, NotecomboListsTenMixes) {
  const e2e::Result r = e2e::run_piped(e2e::program("notecombo"), "2 5 10 100\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, intcon_test::ten_mixes_transcript);
}

TEST(IntconPipes, NotecomboEndsWithRuntimeErrorOnBadNumbers) {
  for (const char* typed : {"2 5 x 100", "1,2,3,100", "40000 1 1 10", "1 1 1 -32769"}) {
    SCOPED_TRACE(typed);
    const e2e::Result r = e2e::run_piped(e2e::program("notecombo"), std::string(typed) + "\n");
    EXPECT_EQ(r.status, 106);
    const std::string head = notecombo_prompt + "\r\n" + typed + "\r\n" + "Runtime error 106 at notecombo:";
    EXPECT_EQ(r.out.substr(0, head.size()), head);
    ASSERT_GE(r.out.size(), head.size() + 3);
    EXPECT_EQ(r.out.substr(r.out.size() - 3), ".\r\n");
    EXPECT_EQ(r.out.find("50 |"), std::string::npos);
  }
}

TEST(IntconPipes, NotecomboWithWidestCountsAndUnreachableAmountEndsAtOnce) {
  // Nothing to list; a search through every triple would not end in hours.
  const e2e::Result r = e2e::run_piped(e2e::program("notecombo"), "32767 32767 32767 32767\n", {}, 120s);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, notecombo_prompt + "\r\n32767 32767 32767 32767\r\n50 | 20 | 10 |32767\r\n");
}

TEST(IntconPipes, StartriTranscripts) {
  struct Case {
    const char* input;
    std::string expected;
  };
  const std::string& p = startri_prompt;
  // clang-format off
  const Case cases[] = {
      {"3\nok\n", p + "3\r\n" "  *\r\n" " ***\r\n" "*****\r\n" "ok\r\n"},
      {"3\r\nok\r\n", p + "3\r\n" "  *\r\n" " ***\r\n" "*****\r\n" "ok\r\n"},  // CR LF lines
      {"1", p + "1\r\n" "*\r\n"},  // a last line without LF counts; then the input has ended
      {"0\n\n", p + "0\r\n" "\r\n"},
      // Refused, a key (the next byte), then the rest of the first line.
      {"abc 2\nk\n", p + "abc 2\r\n" "Zly format danych\r\n" + p + " *\r\n" "***\r\n" "\r\n"},
      {"70000\nk1\n\n", p + "70000\r\n" "Zly format danych\r\n" + p + "1\r\n" "*\r\n" "\r\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const e2e::Result r = e2e::run_piped(e2e::program("startri"), c.input);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.expected);
  }
}

TEST(IntconPipes, StartriWritesEveryRowOfATallTriangle) {
  constexpr std::size_t h = 1000;
  const e2e::Result r = e2e::run_piped(e2e::program("startri"), std::to_string(h) + "\n\n");
  EXPECT_EQ(r.status, 0);
  // Row w: h + w - 1 characters and CR LF; then the echoed final line.
  const std::size_t rows = h * (h - 1) + h * (h + 1) / 2 + 2 * h;
  EXPECT_EQ(r.out.size(), startri_prompt.size() + 6 + rows + 2);
  const std::string last_row = std::string(2 * h - 1, '*') + "\r\n\r\n";
  ASSERT_GE(r.out.size(), last_row.size());
  EXPECT_EQ(r.out.substr(r.out.size() - last_row.size()), last_row);
}

TEST(IntconPipes, NotecomboInputThatEndsEarly) {
  // Whatever the input lacks reads as 0: the program still ends, with the
  // mixes of the numbers it got.
  struct Case {
    const char* input;
    std::string echo;  // the echoed input lines
    std::string table;
  };
  const std::string none = "50 | 20 | 10 |   0\r\n---|----|----|----\r\n 0 |  0 |  0 |   0\r\n";
  const Case cases[] = {
      {"0 0 0 0", "0 0 0 0\r\n", none},  // a last line without LF
      {"0 0 0 0\r\n", "0 0 0 0\r\n", none},
      {"", "", none},
      {"2 5\n", "2 5\r\n", none},
      {"0 1\n2 40", "0 1\r\n2 40\r\n", "50 | 20 | 10 |  40\r\n---|----|----|----\r\n 0 |  1 |  2 |  40\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const e2e::Result r = e2e::run_piped(e2e::program("notecombo"), c.input);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, notecombo_prompt + "\r\n" + c.echo + c.table);
  }
}

TEST(IntconPipes, StartriEndsWhenItsOutputIsGone) {
  // The reader leaves after ten bytes; the tallest triangle must not keep the
  // program drawing, nor make it spin or block.
  int status = -1;
  const std::string out = e2e::run_command({"bash", "-c",
                                            "printf '32767\\n\\n' | timeout 60 " + e2e::quote(e2e::program("startri")) +
                                                " | head -c 10; echo \" ${PIPESTATUS[1]}\""},
                                           &status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(out.substr(0, 10), startri_prompt.substr(0, 10));
  // Ended by the broken pipe (128 + SIGPIPE), as a member of a pipeline ends,
  // not after drawing a billion characters into nothing.
  EXPECT_EQ(out.substr(10), " 141\n");
}

// ---- In a real terminal ----

// A program started in the pane, watched so that the test can see when it has
// read a key and gone back to waiting for the next one, even when the screen
// does not change.
class Program {
 public:
  Program(e2e::Tmux& t, const std::string& name) : t_(t) { t.start_wrapped(e2e::program(name)); }

  // Sends a key and waits until the program has read it and sleeps again: it
  // went to sleep at least once since the key was sent, and the terminal holds
  // nothing unread.
  bool key_taken(std::string_view name) {
    if (!t_.wait_until([&] { return asleep(); })) return false;
    const long before = sleeps();
    t_.key(name);
    return t_.wait_until([&] { return sleeps() > before && asleep(); });
  }

 private:
  bool asleep() { return t_.program_state() == 'S' && t_.unread_input() == 0; }

  // How often the program has gone to sleep of its own accord; -1 if gone.
  long sleeps() {
    std::istringstream status(e2e::proc_file(t_.program_pid(), "status"));
    std::string field;
    while (status >> field) {
      long value = -1;
      if (field == "voluntary_ctxt_switches:" && status >> value) return value;
    }
    return -1;
  }

  e2e::Tmux& t_;
};

TEST(IntconTerminal, NotecomboFirstPauseShowsAFullScreen) {
  e2e::Tmux t(80, 25);
  Program program(t, "notecombo");
  ASSERT_TRUE(t.wait_for_text("oraz kwote:"));
  t.keys("0 10 20 200");
  t.key("Enter");
  ASSERT_TRUE(t.wait_for_text(" 0 | 10 |  0 | 200"));  // the 11th mix
  ASSERT_TRUE(t.wait_until([&] { return t.cursor() == std::make_pair(0, 24); }));
  const auto screen = t.screen();
  EXPECT_EQ(screen[0], "0 10 20 200");
  EXPECT_EQ(screen[1], "50 | 20 | 10 | 200");
  EXPECT_EQ(screen[2], "---|----|----|----");
  EXPECT_EQ(screen[3], " 0 |  0 | 20 | 200");
  EXPECT_EQ(screen[22], "---|----|----|----");
  EXPECT_EQ(screen[23], " 0 | 10 |  0 | 200");
  EXPECT_EQ(screen[24], "");
  EXPECT_EQ(t.wrapped_status(), -1);  // waiting after the 11th mix
  ASSERT_TRUE(program.key_taken("a"));
  EXPECT_EQ(t.wrapped_status(), -1);  // the final wait
  t.keys("b");
  ASSERT_TRUE(t.wait_exit());
  EXPECT_EQ(t.wrapped_status(), 0);
  EXPECT_EQ(t.stty_before(), t.stty_after());
}

TEST(IntconTerminal, NotecomboMalformedNumber) {
  e2e::Tmux t(80, 25);
  t.start_wrapped(e2e::program("notecombo"));
  ASSERT_TRUE(t.wait_for_text("oraz kwote:"));
  t.keys("2 5 abc 100");
  t.key("Enter");
  ASSERT_TRUE(t.wait_exit());
  EXPECT_EQ(t.wrapped_status(), 106);
  EXPECT_EQ(t.line(0), notecombo_prompt.substr(0, notecombo_prompt.size() - 1));
  EXPECT_EQ(t.line(1), "2 5 abc 100");
  EXPECT_EQ(t.line(2).rfind("Runtime error 106 at notecombo:", 0), 0u) << t.line(2);
  EXPECT_EQ(t.stty_before(), t.stty_after());
}

TEST(IntconTerminal, StartriRowsWiderThanTheScreen) {
  e2e::Tmux t(80, 25);
  t.start_wrapped(e2e::program("startri"));
  ASSERT_TRUE(t.wait_for_text("trojkata:"));
  t.keys("41");
  t.key("Enter");
  ASSERT_TRUE(t.wait_until([&] { return t.line(23) == "*" && t.cursor() == std::make_pair(0, 24); }));
  const auto screen = t.screen();
  EXPECT_EQ(screen[19], std::string(2, ' ') + std::string(77, '*'));
  EXPECT_EQ(screen[20], std::string(1, ' ') + std::string(79, '*'));  // row 40: 80 characters
  EXPECT_EQ(screen[21], "");                                          // ... and an empty line
  EXPECT_EQ(screen[22], std::string(80, '*'));                        // row 41
  EXPECT_EQ(screen[23], "*");
  t.key("Enter");
  ASSERT_TRUE(t.wait_exit());
  EXPECT_EQ(t.wrapped_status(), 0);
}

// Whether SIGINT waits for a stopped process.
bool interrupt_pending(long pid) {
  const std::string status = e2e::proc_file(pid, "status");
  const std::size_t at = status.find("ShdPnd:");
  if (at == std::string::npos) return false;
  return (std::strtoul(status.c_str() + at + 7, nullptr, 16) >> (SIGINT - 1) & 1u) != 0;
}

// The break key in the middle of the drawing ends it there, however fast the
// program draws: the terminal (the tmux server) stops reading before the
// drawing starts, which then blocks in a write (it writes hundreds of
// kilobytes, the terminal's buffers hold tens); the program is stopped there,
// the terminal reads again, and the break key comes while it is stopped.
TEST(IntconTerminal, BreakKeyStopsALongDrawing) {
  e2e::Tmux t(80, 25);
  t.start_wrapped(e2e::program("startri"));
  ASSERT_TRUE(t.wait_for_text("trojkata:"));
  t.keys("30000");
  ASSERT_TRUE(t.wait_for_text("trojkata: 30000"));
  const long pid = t.program_pid();
  ASSERT_GT(pid, 0);
  const long server = std::stol(t.format("#{pid}"));
  ASSERT_GT(server, 0);
  kill(static_cast<pid_t>(pid), SIGSTOP);
  ASSERT_TRUE(t.wait_until([&] { return e2e::process_state(pid) == 'T'; }));
  t.key("Enter");
  ASSERT_TRUE(t.wait_until([&] { return t.unread_input() == 1; }));
  // From here until the server goes on, no tmux command answers.
  kill(static_cast<pid_t>(server), SIGSTOP);
  ASSERT_TRUE(t.wait_until([&] { return e2e::process_state(server) == 'T'; }));
  kill(static_cast<pid_t>(pid), SIGCONT);
  const bool blocked = t.wait_until([&] { return e2e::blocked_in_write(pid); });
  kill(static_cast<pid_t>(pid), SIGSTOP);
  const bool stopped = t.wait_until([&] { return e2e::process_state(pid) == 'T'; });
  kill(static_cast<pid_t>(server), SIGCONT);
  ASSERT_TRUE(blocked) << "the drawing never blocked";
  ASSERT_TRUE(stopped);
  t.key("C-c");
  ASSERT_TRUE(t.wait_until([&] { return interrupt_pending(pid); }));
  kill(static_cast<pid_t>(pid), SIGCONT);
  ASSERT_TRUE(t.wait_exit());
  EXPECT_EQ(t.wrapped_status(), 255);
  // The cells in order, lines padded to the width: "^C" written at the last
  // column wraps between its two characters.
  std::string cells;
  for (const auto& l : t.screen()) cells += l + std::string(80 - std::min<std::size_t>(l.size(), 80), ' ');
  EXPECT_NE(cells.find("^C"), std::string::npos) << testing::PrintToString(t.screen());
  EXPECT_EQ(t.stty_before(), t.stty_after());
}

TEST(IntconTerminal, LineEditorInThePane) {
  e2e::Tmux t(80, 25);
  t.start_wrapped(e2e::program("startri"));
  ASSERT_TRUE(t.wait_for_text("trojkata:"));
  const std::string p = startri_prompt;
  constexpr int at = 25;  // the prompt's length: typing starts in this column
  auto shows = [&](const std::string& line0, int column) {
    return t.wait_until([&] { return t.line(0) == line0 && t.cursor() == std::make_pair(column, 0); });
  };
  // A Polish letter is one character, and one Backspace erases it.
  t.keys("7ł");
  EXPECT_TRUE(shows(p + "7ł", at + 2));
  t.key("BSpace");
  EXPECT_TRUE(shows(p + "7", at + 1));
  t.key("BSpace");
  t.key("BSpace");  // at the start of the line: nothing
  EXPECT_TRUE(shows(p.substr(0, p.size() - 1), at));
  t.keys("123");
  // Shown first: keys sent right after Esc would be taken as part of its sequence.
  EXPECT_TRUE(shows(p + "123", at + 3));
  t.key("Escape");
  EXPECT_TRUE(shows(p.substr(0, p.size() - 1), at));
  // The line holds 126 characters; the 127th is neither stored nor echoed.
  const std::string long_line = std::string(125, ' ') + "2";
  t.keys(long_line + "9");
  ASSERT_TRUE(t.wait_until([&] { return t.cursor() == std::make_pair((at + 126) % 80, 1); }));
  EXPECT_EQ(t.line(1), std::string(70, ' ') + "2");
  t.key("Enter");
  ASSERT_TRUE(t.wait_for_text("***"));
  EXPECT_EQ(t.line(2), " *");
  EXPECT_EQ(t.line(3), "***");
  // Ctrl-D and Ctrl-F recall the line just used, up to its end.
  t.key("C-d");
  t.key("C-f");
  ASSERT_TRUE(t.wait_until([&] { return t.cursor() == std::make_pair(126 % 80, 5); }));
  EXPECT_EQ(t.line(4), "");  // 80 recalled blanks
  EXPECT_EQ(t.line(5), std::string(45, ' ') + "2");
  t.key("Enter");
  ASSERT_TRUE(t.wait_exit());
  EXPECT_EQ(t.wrapped_status(), 0);
  EXPECT_EQ(t.stty_before(), t.stty_after());
}

// The break key, and the signals that end a program, at each kind of wait:
// status, what the screen keeps, the terminal's settings back as they were.
TEST(IntconTerminal, BreakKeyAndSignalsAtEachWait) {
  struct Case {
    const char* name;
    const char* program;
    const char* typed;       // then Enter, unless empty or ending in a blank
    const char* shown;       // text on the screen once the program waits
    std::pair<int, int> at;  // and the cursor there
    int signal;              // 0: the interrupt key
    int status;
    int caret_line;  // where "^C" stands, -1 for none
    std::string caret_text;
  };
  const Case cases[] = {
      {"line input", "startri", "ab ", "trojkata: ab", {28, 0}, 0, 255, 0, startri_prompt + "ab ^C"},
      {"key wait after the message", "startri", "x", "Zly format danych", {0, 2}, 0, 255, 2, "^C"},
      {"pause of the listing", "notecombo", "0 100 100 1000", " 0 | 10 | 80 |1000", {0, 24}, 0, 255, 23, "^C"},
      {"SIGTERM at the line input", "notecombo", "", "oraz kwote:", {0, 1}, SIGTERM, 128 + SIGTERM, -1, ""},
      {"SIGHUP at the key wait", "startri", "x", "Zly format danych", {0, 2}, SIGHUP, 128 + SIGHUP, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::Tmux t(80, 25);
    t.start_wrapped(e2e::program(c.program));
    ASSERT_TRUE(t.wait_for_text(":"));
    const std::string typed = c.typed;
    if (!typed.empty()) {
      t.keys(typed);
      if (typed.back() != ' ') t.key("Enter");
    }
    // At the wait, with everything typed read: the break key is a signal the
    // moment it is typed, and would overtake keys still unread.
    ASSERT_TRUE(t.wait_until([&] { return t.shows_text(c.shown) && t.cursor() == c.at && t.unread_input() == 0; }))
        << t.cursor().first << "," << t.cursor().second;
    if (c.signal == 0)
      t.key("C-c");
    else
      t.signal_program(c.signal);
    ASSERT_TRUE(t.wait_exit());
    EXPECT_EQ(t.wrapped_status(), c.status);
    const auto screen = t.screen();
    if (c.caret_line >= 0) {
      EXPECT_EQ(screen[static_cast<std::size_t>(c.caret_line)], c.caret_text);
    } else {
      for (const auto& l : screen) EXPECT_EQ(l.find("^C"), std::string::npos) << l;
    }
    EXPECT_EQ(t.stty_before(), t.stty_after());
  }
}

TEST(IntconTerminal, NotecomboPausesInA24LinePaneAndAFunctionKeyCountsTwice) {
  e2e::Tmux t(80, 24);
  Program program(t, "notecombo");
  ASSERT_TRUE(t.wait_for_text("oraz kwote:"));
  t.keys("0 100 100 1000");  // 51 mixes: waits after the 11th, 23rd, 35th and 47th
  t.key("Enter");
  // The cursor's line and the 23 above it: the header at the top.
  auto paused_after = [&](int m20) {
    char row[32];
    std::snprintf(row, sizeof row, " 0 |%3d |%3d |1000", m20, 100 - 2 * m20);
    return t.wait_until([&] { return t.line(22) == row && t.cursor() == std::make_pair(0, 23); });
  };
  ASSERT_TRUE(paused_after(10));
  EXPECT_EQ(t.line(0), "50 | 20 | 10 |1000");
  EXPECT_EQ(t.line(1), "---|----|----|----");
  EXPECT_EQ(t.line(2), " 0 |  0 |100 |1000");
  // A key without a character code: the wait after the 23rd mix passes at once.
  ASSERT_TRUE(program.key_taken("F1"));
  ASSERT_TRUE(paused_after(34));
  EXPECT_EQ(t.wrapped_status(), -1);
  ASSERT_TRUE(program.key_taken("a"));
  ASSERT_TRUE(paused_after(46));
  ASSERT_TRUE(program.key_taken("b"));
  ASSERT_TRUE(paused_after(50));  // the final wait
  EXPECT_EQ(t.wrapped_status(), -1);
  t.key("c");
  ASSERT_TRUE(t.wait_exit());
  EXPECT_EQ(t.wrapped_status(), 0);
  EXPECT_EQ(t.stty_before(), t.stty_after());
}

}  // namespace

// notecombo and startri run for real: through pipes, where the screen is a
// byte stream with CR LF line ends, and in a tmux pane of 80x25, where the
// terminal shows the screen model and the interrupt key is the break key.
#include <gtest/gtest.h>

#include <thread>
#include <string>
#include <string_view>

#include "tests/e2e/harness.hpp"

namespace {

using namespace std::chrono_literals;

const std::string notecombo_prompt = "Podaj liczby banknotow 50, 20, 10 oraz kwote: ";
const std::string startri_prompt = "Podaj wysokosc trojkata: ";

// ---- Through pipes ----

TEST(IntconPipes, NotecomboListsTenMixes) {
  const e2e::Result r = e2e::run_piped(e2e::program("notecombo"), "2 5 10 100\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, notecombo_prompt + "\r\n"
                   "2 5 10 100\r\n"
                   "50 | 20 | 10 | 100\r\n"
                   "---|----|----|----\r\n" " 0 |  0 | 10 | 100\r\n"
                   "---|----|----|----\r\n" " 0 |  1 |  8 | 100\r\n"
                   "---|----|----|----\r\n" " 0 |  2 |  6 | 100\r\n"
                   "---|----|----|----\r\n" " 0 |  3 |  4 | 100\r\n"
                   "---|----|----|----\r\n" " 0 |  4 |  2 | 100\r\n"
                   "---|----|----|----\r\n" " 0 |  5 |  0 | 100\r\n"
                   "---|----|----|----\r\n" " 1 |  0 |  5 | 100\r\n"
                   "---|----|----|----\r\n" " 1 |  1 |  3 | 100\r\n"
                   "---|----|----|----\r\n" " 1 |  2 |  1 | 100\r\n"
                   "---|----|----|----\r\n" " 2 |  0 |  0 | 100\r\n");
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
  const e2e::Result r =
      e2e::run_piped(e2e::program("notecombo"), "32767 32767 32767 32767\n", {}, 20s);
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
  const Case cases[] = {
      {"3\nok\n", p + "3\r\n" "  *\r\n" " ***\r\n" "*****\r\n" "ok\r\n"},
      {"3\r\nok\r\n", p + "3\r\n" "  *\r\n" " ***\r\n" "*****\r\n" "ok\r\n"},  // CR LF lines
      {"1", p + "1\r\n" "*\r\n"},  // a last line without LF counts; then the input has ended
      {"0\n\n", p + "0\r\n" "\r\n"},
      // Refused, a key (the next byte), then the rest of the first line.
      {"abc 2\nk\n", p + "abc 2\r\n" "Zly format danych\r\n" + p + " *\r\n" "***\r\n" "\r\n"},
      {"70000\nk1\n\n", p + "70000\r\n" "Zly format danych\r\n" + p + "1\r\n" "*\r\n" "\r\n"},
  };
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

TEST(IntconPipes, HelpAndVersion) {
  for (const char* name : {"notecombo", "startri"}) {
    SCOPED_TRACE(name);
    const e2e::Result help = e2e::run_piped(e2e::program(name), "", {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind(std::string("Usage: ") + name + "\n", 0), 0u);
    const e2e::Result version = e2e::run_piped(e2e::program(name), "", {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind(std::string(name) + ' ', 0), 0u);
    const e2e::Result wrong = e2e::run_piped(e2e::program(name), "", {"extra"});
    EXPECT_EQ(wrong.status, 2);
  }
}

// ---- In a real terminal ----

// As Tmux::start_wrapped, but with a shell that outlives the interrupt key:
// C-c goes to the whole foreground group, and a plain sh would die of it
// before it could keep the program's status. `trap : INT` gives the shell a
// handler of its own, which the program does not inherit.
void start_wrapped_past_break(e2e::Tmux& t, const std::string& program) {
  const std::string d = e2e::quote(t.directory());
  t.start("trap : INT; stty -g > " + d + "/before; " + e2e::quote(program) + "; echo $? > " + d +
          "/status.tmp; stty -g > " + d + "/after; mv " + d + "/status.tmp " + d +
          "/status; exec sleep 600");
}

TEST(IntconTerminal, NotecomboFirstPauseShowsAFullScreen) {
  e2e::Tmux t(80, 25);
  t.start_wrapped(e2e::program("notecombo"));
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
  t.keys("a");
  std::this_thread::sleep_for(100ms);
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
  EXPECT_EQ(screen[21], "");                                         // ... and an empty line
  EXPECT_EQ(screen[22], std::string(80, '*'));                         // row 41
  EXPECT_EQ(screen[23], "*");
  t.key("Enter");
  ASSERT_TRUE(t.wait_exit());
  EXPECT_EQ(t.wrapped_status(), 0);
}

TEST(IntconTerminal, BreakKeyStopsALongDrawing) {
  e2e::Tmux t(80, 25);
  start_wrapped_past_break(t, e2e::program("startri"));
  ASSERT_TRUE(t.wait_for_text("trojkata:"));
  t.keys("30000");
  t.key("Enter");
  ASSERT_TRUE(t.wait_for_text("****"));
  t.key("C-c");
  ASSERT_TRUE(t.wait_exit(5s));
  EXPECT_EQ(t.wrapped_status(), 255);
  bool caret_c = false;
  for (const auto& l : t.screen()) caret_c = caret_c || l.find("^C") != std::string::npos;
  EXPECT_TRUE(caret_c);
  EXPECT_EQ(t.stty_before(), t.stty_after());
}

}  // namespace

// How the programs meet the terminal they run in: a terminal that cannot move
// its cursor (TERM=dumb and the like) gets the plain byte stream, and a real
// terminal emulator's scrollback keeps what scrolled off the screen.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"
#include "tests/intcon/transcripts.hpp"

namespace {

using namespace std::chrono_literals;

// Runs `path` on a pseudo-terminal of its own, keys and output both there,
// with TERM set to `term` (unset for nullptr) and a UTF-8 locale.
e2e::Result run_on_pty(const std::string& path, const char* term, const std::vector<std::string>& typed,
                       bool wait_for_raw) {
  e2e::PtyOptions options;
  options.env = {term ? "TERM=" + std::string(term) : "TERM", "LC_ALL=C.UTF-8"};
  options.typed = typed;
  options.wait_for_raw = wait_for_raw;
  options.timeout = 30s;
  return e2e::run_on_pty(path, options);
}

// ---- Terminals that cannot move the cursor ----

// On such a terminal the integer programs write exactly the bytes a pipe gets,
// while the keys are still read from the terminal as keys (Enter as CR).
TEST(ViewDumbTerminal, IntegerProgramsWriteThePipedTranscript) {
  struct Case {
    const char* program;
    std::vector<std::string> typed;  // on the terminal, one step at a time
    std::string piped;               // the same answers through a pipe
  };
  const Case cases[] = {
      {"startri", {"3\r", "ok\r"}, "3\nok\n"},
      {"startri", {"abc\r", "k", "2\r", "\r"}, "abc\nk2\n\n"},
      {"notecombo", {"2 5 10 100\r", "k"}, "2 5 10 100\n"},
  };
  for (const char* term : {"dumb", "", static_cast<const char*>(nullptr), "emacs"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.program) + " TERM=" + (term ? term : "(unset)"));
      const e2e::Result piped = e2e::run_piped(e2e::program(c.program), c.piped);
      const e2e::Result run = run_on_pty(e2e::program(c.program), term, c.typed, true);
      EXPECT_FALSE(run.timed_out);
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.out, piped.out);
    }
  }
  EXPECT_EQ(e2e::run_piped(e2e::program("notecombo"), "2 5 10 100\n").out, intcon_test::ten_mixes_transcript);
}

// The series programs' screen clear writes nothing there; on a terminal that
// can move the cursor it is there (so the test would see it).
TEST(ViewDumbTerminal, SeriesScreenClearIsLeftOut) {
  for (const char* term : {"dumb", "xterm"}) {
    SCOPED_TRACE(term);
    const e2e::Result run = run_on_pty(e2e::program("pisum"), term, {"0.001\n", "k"}, false);
    EXPECT_FALSE(run.timed_out);
    EXPECT_NE(run.out.find("Suma 3.185050 z dokladnoscia 0.001000"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find('\x1b') == std::string::npos, std::string(term) == "dumb") << run.out;
  }
}

// ---- The terminal's scrollback ----

// Every line the pane holds, its history first (tmux capture-pane -S -),
// trailing blanks removed, from the first line that starts with `from`, with
// the empty lines at the end left out.
std::vector<std::string> pane_history(e2e::Tmux& t, const std::string& from) {
  const std::string text = e2e::run_command(
      {"tmux", "-u", "-f", "/dev/null", "-S", t.directory() + "/socket", "capture-pane", "-p", "-S", "-", "-E", "-"});
  std::vector<std::string> all;
  std::istringstream in(text);
  std::string l;
  bool started = false;
  while (std::getline(in, l)) {
    l.erase(l.find_last_not_of(' ') + 1);
    started = started || l.starts_with(from);
    if (started) all.push_back(l);
  }
  while (!all.empty() && all.back().empty()) all.pop_back();
  return all;
}

// The lines of a piped transcript (CR LF line ends), trailing blanks removed.
std::vector<std::string> transcript_lines(const std::string& out) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < out.size()) {
    std::size_t end = out.find("\r\n", pos);
    if (end == std::string::npos) end = out.size();
    std::string l = out.substr(pos, end - pos);
    l.erase(l.find_last_not_of(' ') + 1);
    lines.push_back(l);
    pos = end + 2;
  }
  return lines;
}

// startri 30: the prompt and every row of the triangle are in the terminal's
// scrollback or on its screen, in order, once each; in a terminal of the
// screen's size, in one a line shorter (a window on the screen) and in a
// taller, wider one (the screen at its top).
TEST(ViewScrollback, StartriKeepsThePromptAndEveryRow) {
  const std::string expected = e2e::run_piped(e2e::program("startri"), "30\nok\n").out;
  for (auto [columns, lines] : {std::pair{80, 25}, std::pair{80, 24}, std::pair{100, 40}}) {
    SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(lines));
    e2e::Tmux t(columns, lines);
    t.start_wrapped(e2e::program("startri"));
    ASSERT_TRUE(t.wait_for_text("Podaj wysokosc trojkata:"));
    t.keys("30");
    t.key("Enter");
    ASSERT_TRUE(t.wait_for_text(std::string(59, '*')));
    t.keys("ok");
    t.key("Enter");
    ASSERT_TRUE(t.wait_exit());  // and the pane shows all it wrote
    EXPECT_EQ(t.wrapped_status(), 0);
    EXPECT_EQ(pane_history(t, "Podaj"), transcript_lines(expected));
  }
}

// notecombo's pages: each screenful stays in the scrollback when the next
// key brings the next one.
TEST(ViewScrollback, NotecomboKeepsEveryPage) {
  const std::string answer = "3 6 20 200";
  const std::string expected = e2e::run_piped(e2e::program("notecombo"), answer + "\n").out;
  const std::vector<std::string> want = transcript_lines(expected);
  // The rows of the mixes, to know when each page is there: a page ends after
  // every eleventh mix.
  std::vector<std::string> page_ends;
  int mixes = 0;
  for (std::size_t i = 3; i < want.size(); ++i)
    if (!want[i].starts_with("---") && ++mixes % 11 == 0) page_ends.push_back(want[i]);
  ASSERT_GE(page_ends.size(), 2u) << "the answer must fill pages";

  e2e::Tmux t(80, 25);
  t.start_wrapped(e2e::program("notecombo"));
  ASSERT_TRUE(t.wait_for_text("Podaj liczby"));
  t.keys(answer);
  t.key("Enter");
  for (const std::string& end : page_ends) {
    ASSERT_TRUE(t.wait_for_text(end)) << end;
    t.keys("k");
  }
  ASSERT_TRUE(t.wait_for_text(want.back()));
  t.keys("k");
  ASSERT_TRUE(t.wait_exit());  // and the pane shows all it wrote
  EXPECT_EQ(t.wrapped_status(), 0);
  EXPECT_EQ(pane_history(t, "Podaj"), want);
}

}  // namespace

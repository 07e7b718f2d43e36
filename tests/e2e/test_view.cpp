// How the programs meet the terminal they run in: a terminal that cannot move
// its cursor (TERM=dumb and the like) gets the plain byte stream, and a real
// terminal emulator's scrollback keeps what scrolled off the screen.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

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
using Clock = std::chrono::steady_clock;

struct PtyRun {
  std::string out;  // every byte the program wrote to the terminal
  int status = -1;
  bool timed_out = false;
};

// Runs `path` on a pseudo-terminal of its own (its controlling terminal, on
// standard input, output and error) with TERM set to `term`. Output
// processing is off, so `out` holds the program's bytes unchanged. Each of
// `typed` is typed once the terminal is in the mode the step asks for: raw
// (the integer programs read keys) or as it is (the series programs' line
// input reads it as it comes).
PtyRun run_on_pty(const std::string& path, const char* term, const std::vector<std::string>& typed, bool wait_for_raw) {
  PtyRun r;
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return r;
  }
  std::string slave_name = ptsname(master);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int slave = open(slave_name.c_str(), O_RDWR);  // the first terminal opened: the controlling one
    if (slave < 0) _exit(127);
    termios t{};
    tcgetattr(slave, &t);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(slave, TCSANOW, &t);
    for (int fd = 0; fd < 3; ++fd) dup2(slave, fd);
    if (slave > 2) close(slave);
    close(master);
    if (term)
      setenv("TERM", term, 1);
    else
      unsetenv("TERM");
    setenv("LC_ALL", "C.UTF-8", 1);
    signal(SIGPIPE, SIG_DFL);
    execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  auto deadline = Clock::now() + 30s;
  std::size_t next = 0;
  while (true) {
    if (Clock::now() >= deadline) {
      kill(pid, SIGKILL);
      r.timed_out = true;
      break;
    }
    if (next < typed.size()) {
      termios t{};
      bool ready = !wait_for_raw || (tcgetattr(master, &t) == 0 && !(t.c_lflag & ICANON));
      if (ready) {
        const std::string& s = typed[next++];
        if (write(master, s.data(), s.size()) != static_cast<ssize_t>(s.size())) ADD_FAILURE() << "typing failed";
      }
    }
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 20) < 0) continue;
    if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buf[4096];
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;  // EIO: the program and its terminal are gone
    r.out.append(buf, static_cast<std::size_t>(n));
  }
  close(master);
  int ws = 0;
  waitpid(pid, &ws, 0);
  if (WIFEXITED(ws)) r.status = WEXITSTATUS(ws);
  return r;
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
      const PtyRun run = run_on_pty(e2e::program(c.program), term, c.typed, true);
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
    const PtyRun run = run_on_pty(e2e::program("pisum"), term, {"0.001\n", "k"}, false);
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

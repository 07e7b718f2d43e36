// How the programs meet the terminal they run in: a terminal that cannot move
// its cursor (TERM=dumb and the like) gets the plain byte stream, and a real
// terminal emulator's scrollback keeps what scrolled off the screen.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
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

// The lines a screen of 80 columns shows for a byte stream of CR LF ended
// lines: a line longer than the screen wraps, and one of a multiple of 80
// characters leaves an empty line after it.
std::vector<std::string> screen_lines(const std::vector<std::string>& stream_lines) {
  std::vector<std::string> lines;
  for (const std::string& l : stream_lines) {
    for (std::size_t at = 0; at + 80 <= l.size(); at += 80) lines.push_back(l.substr(at, 80));
    std::string rest = l.substr(l.size() - l.size() % 80);
    rest.erase(rest.find_last_not_of(' ') + 1);
    lines.push_back(rest);
  }
  for (std::string& l : lines) l.erase(l.find_last_not_of(' ') + 1);
  return lines;
}

// startri's rows from `from` to its height, each a line of the stream.
std::vector<std::string> triangle_rows(int height, int from) {
  std::vector<std::string> rows;
  for (int r = from; r <= height; ++r)
    rows.push_back(std::string(static_cast<std::size_t>(height - r), ' ') +
                   std::string(2 * static_cast<std::size_t>(r) - 1, '*'));
  return rows;
}

// startri started in the pane and answered: the height, then the final
// line "ok". False when its prompt never showed.
bool draw_triangle(e2e::Tmux& t, int height) {
  t.start_wrapped(e2e::program("startri"));
  if (!t.wait_for_text("Podaj wysokosc trojkata:")) return false;
  t.keys(std::to_string(height));
  t.key("Enter");
  t.keys("ok");
  t.key("Enter");
  return true;
}

// The three sizes: the screen's, a line shorter, taller and wider.
class ViewScrollbackIn : public ::testing::TestWithParam<std::pair<int, int>> {};

// startri of heights that fit the model's history between two frames: the
// prompt and every line of the triangle are in the terminal's scrollback or
// on its screen, in order, once each, never a blank or stale line in place
// of one; in a terminal of the screen's size, in one a line shorter (a
// window on the screen) and in a taller, wider one (the screen at its top).
TEST_P(ViewScrollbackIn, StartriKeepsThePromptAndEveryRow) {
  for (int height : {30, 60, 200}) {
    SCOPED_TRACE(height);
    const std::string expected = e2e::run_piped(e2e::program("startri"), std::to_string(height) + "\nok\n").out;
    e2e::Tmux t(GetParam().first, GetParam().second, 20000);
    ASSERT_TRUE(draw_triangle(t, height));
    ASSERT_TRUE(t.wait_exit());  // and the pane shows all it wrote
    EXPECT_EQ(t.wrapped_status(), 0);
    EXPECT_EQ(pane_history(t, "Podaj"), screen_lines(transcript_lines(expected)));
  }
}

// startri 32767, a billion characters: most lines scroll past between two
// frames. The scrollback ends with the last lines written, in order, each as
// it was: tmux keeps about its last 2000, all of them lines of the
// triangle's end. (Under the sanitizers the program is tens of times slower:
// there a smaller triangle, still far more lines than the model holds.)
TEST_P(ViewScrollbackIn, StartriInBulkEndsWithTheLastLinesInOrder) {
#if defined(__SANITIZE_ADDRESS__)
  constexpr int height = 3000;
#else
  constexpr int height = 32767;
#endif
  e2e::Tmux t(GetParam().first, GetParam().second);
  ASSERT_TRUE(draw_triangle(t, height));
  ASSERT_TRUE(t.wait_exit(120s));
  EXPECT_EQ(t.wrapped_status(), 0);
  // The last rows, enough of them for tmux's history and screen.
  int from = height;
  for (std::size_t lines = 0; lines < 2500; --from) lines += static_cast<std::size_t>(height + from - 1) / 80 + 1;
  std::vector<std::string> rows = triangle_rows(height, from);
  rows.emplace_back("ok");
  const std::vector<std::string> want = screen_lines(rows);
  std::vector<std::string> got = t.everything();
  while (!got.empty() && got.back().empty()) got.pop_back();
  ASSERT_GE(got.size(), 1500u);  // tmux drops its oldest lines a tenth of its limit at a time
  ASSERT_LE(got.size(), want.size());
  EXPECT_TRUE(std::equal(got.begin(), got.end(), want.end() - static_cast<std::ptrdiff_t>(got.size())))
      << "not the last lines written, in order";
}

// notecombo with thousands of mixes, a key typed for every page at once
// (each page is a key read, so a frame): every line of every page is in the
// scrollback, in order.
TEST_P(ViewScrollbackIn, NotecomboKeepsEveryLineOfThousandsOfMixes) {
  const std::string answer = "60 100 200 2000";  // 2081 mixes
  const std::vector<std::string> want = transcript_lines(e2e::run_piped(e2e::program("notecombo"), answer + "\n").out);
  const std::size_t mixes = (want.size() - 3) / 2;
  ASSERT_EQ(mixes, 2081u);
  e2e::Tmux t(GetParam().first, GetParam().second, 20000);
  t.start_wrapped(e2e::program("notecombo"));
  ASSERT_TRUE(t.wait_for_text("Podaj liczby"));
  t.keys(answer);
  t.key("Enter");
  t.keys(std::string(mixes / 11 + 1, 'k'));  // a key a page, and the last one
  ASSERT_TRUE(t.wait_exit());
  EXPECT_EQ(t.wrapped_status(), 0);
  EXPECT_EQ(pane_history(t, "Podaj"), want);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ViewScrollbackIn,
                         ::testing::Values(std::pair{80, 25}, std::pair{80, 24}, std::pair{100, 40}),
                         [](const auto& p) {
                           return std::to_string(p.param.first) + "x" + std::to_string(p.param.second);
                         });

// At a pause, the window resized four times, and the program suspended and
// continued: each time the program repaints (what was drawn over its screen
// meanwhile is gone), and the terminal's scrollback gains no line, as it
// would from an erase of the whole screen.
// (tmux gives a window that grows its last lines of scrollback back onto the
// screen, at the top, where the repaint covers them: 80x26 takes one.)
TEST(ViewScrollback, RepaintsAfterResizesAndASuspensionAddNothing) {
  e2e::Tmux t(80, 25);
  t.start_wrapped(e2e::program("notecombo"));
  ASSERT_TRUE(t.wait_for_text("Podaj liczby"));
  t.keys("3 6 20 200");
  t.key("Enter");
  ASSERT_TRUE(t.wait_for_text(" 1 |  3 |  9 | 200"));  // the first page's last mix
  t.keys("k");
  ASSERT_TRUE(t.wait_for_text(" 3 |  1 |  3 | 200"));  // the second page's last mix
  const int history = std::stoi(t.format("#{history_size}"));
  ASSERT_GT(history, 0);
  const std::string tty = t.format("#{pane_tty}");
  // Something drawn over the program's screen; gone once it has repainted.
  auto scribble = [&] {
    std::ofstream(tty) << "\x1b[1;1Hscribble";
    ASSERT_TRUE(t.wait_for_text("scribble"));
  };
  auto repainted = [&] { return t.wait_until([&] { return !t.shows_text("scribble"); }); };
  for (auto [columns, lines] : {std::pair{81, 25}, std::pair{80, 25}, std::pair{80, 26}, std::pair{80, 25}}) {
    SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(lines));
    ASSERT_NO_FATAL_FAILURE(scribble());
    t.resize(columns, lines);
    ASSERT_TRUE(repainted());
    EXPECT_LE(std::stoi(t.format("#{history_size}")), history);
  }
  const std::vector<std::string> before = t.everything();
  const std::string history_before = t.format("#{history_size}");
  // The suspend key's handler, where no shell stops the program (the pane's
  // process group has no parent outside it), and a stop and continue.
  ASSERT_NO_FATAL_FAILURE(scribble());
  t.signal_program(SIGTSTP);
  ASSERT_TRUE(repainted());
  t.signal_program(SIGSTOP);
  ASSERT_TRUE(t.wait_until([&] { return t.program_state() == 'T'; }));
  ASSERT_NO_FATAL_FAILURE(scribble());
  t.signal_program(SIGCONT);
  ASSERT_TRUE(repainted());
  EXPECT_EQ(t.format("#{history_size}"), history_before);
  EXPECT_EQ(t.everything(), before);
  t.keys("kk");  // the last mix, and the final key
  ASSERT_TRUE(t.wait_exit());
  EXPECT_EQ(t.wrapped_status(), 0);
}

// The mixes that end notecombo's pages in its transcript's lines (the 11th,
// then every 12th more): the rows to wait for before each key.
std::vector<std::string> page_ends(const std::vector<std::string>& transcript) {
  std::vector<std::string> ends;
  int mixes = 0;
  for (std::size_t i = 3; i < transcript.size(); ++i)
    if (!transcript[i].starts_with("---") && ++mixes % 12 == 11) ends.push_back(transcript[i]);
  return ends;
}

// The window resized at one of notecombo's pauses, then the listing paged to
// its end: every line is in the scrollback or on the screen, in order, once.
// A window that grows taller gets its last lines of scrollback back onto the
// screen (tmux, xterm and VTE do this), where the repaint would cover them.
TEST(ViewScrollback, NotecomboKeepsEveryLineAcrossAResize) {
  struct Case {
    int columns, lines;  // the new size of an 80x25 window
    int pause;           // at which pause, 0 the first
  };
  const Case cases[] = {
      {80, 30, 3}, {100, 40, 3}, {80, 30, 0}, {80, 60, 1},  // taller
      {80, 20, 3}, {120, 25, 3},                            // shorter, wider
  };
  const std::string answer = "20 30 40 500";
  const std::vector<std::string> want = transcript_lines(e2e::run_piped(e2e::program("notecombo"), answer + "\n").out);
  const std::vector<std::string> ends = page_ends(want);
  ASSERT_GE(ends.size(), 5u) << "the answer must fill pages";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.lines) + " at pause " + std::to_string(c.pause));
    e2e::Tmux t(80, 25, 200000);
    t.start_wrapped(e2e::program("notecombo"));
    ASSERT_TRUE(t.wait_for_text("Podaj liczby"));
    t.keys(answer);
    t.key("Enter");
    for (std::size_t page = 0; page < ends.size(); ++page) {
      ASSERT_TRUE(t.wait_for_text(ends[page])) << ends[page];
      if (static_cast<int>(page) == c.pause) {
        t.resize(c.columns, c.lines);
        // Repainted: the cursor stands below the page again, in the model's
        // last line (the terminal moved it down with the lines it took back).
        ASSERT_TRUE(t.wait_until([&] { return t.cursor() == std::pair{0, std::min(24, c.lines - 1)}; }));
      }
      t.keys(" ");
    }
    ASSERT_TRUE(t.wait_for_text(want.back()));
    t.keys(" ");
    ASSERT_TRUE(t.wait_exit());
    EXPECT_EQ(t.wrapped_status(), 0);
    EXPECT_EQ(pane_history(t, "Podaj"), want);
  }
}

// startri in the middle of its triangle, lines scrolled since its last frame,
// when a repaint is asked for: the window grew wider, or the program was
// stopped and continued. The lines scrolled meanwhile reach the scrollback
// too: every line is there or on the screen, in order, once. To be there
// however fast the program draws, the terminal's output is suspended
// (tcflow) before the height is typed, so the first frame within the
// triangle blocks in its write; the repaint is asked for there, and the
// output goes on. (The rest of that frame then reaches a wider window, which
// shows it as it was meant; a taller one would not.)
TEST(ViewScrollback, StartriKeepsEveryRowAcrossARepaintMidDrawing) {
  constexpr int height = 400;  // all its lines fit the screen's history: no frame need skip any
  const std::string expected = e2e::run_piped(e2e::program("startri"), std::to_string(height) + "\nok\n").out;
  for (const bool resize : {true, false}) {
    SCOPED_TRACE(resize ? "resized wider" : "stopped and continued");
    e2e::Tmux t(80, 25, 20000);
    t.start_wrapped(e2e::program("startri"));
    ASSERT_TRUE(t.wait_for_text("Podaj wysokosc trojkata:"));
    t.keys(std::to_string(height));
    ASSERT_TRUE(t.wait_for_text("trojkata: " + std::to_string(height)));
    const long pid = t.program_pid();
    ASSERT_GT(pid, 0);
    const int tty = open(t.format("#{pane_tty}").c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(tty, 0);
    ASSERT_EQ(tcflow(tty, TCOOFF), 0);
    // The frame within the triangle comes once a frame's interval has passed
    // since the last one, the echo of the height: the time only grows.
    std::this_thread::sleep_for(100ms);
    t.key("Enter");
    const bool blocked = t.wait_until([&] { return e2e::blocked_in_write(pid); });
    if (resize) {
      t.resize(100, 25);
    } else {
      kill(static_cast<pid_t>(pid), SIGSTOP);
      t.wait_until([&] { return e2e::process_state(pid) == 'T'; });
      kill(static_cast<pid_t>(pid), SIGCONT);
    }
    ASSERT_EQ(tcflow(tty, TCOON), 0);
    close(tty);
    ASSERT_TRUE(blocked) << "the drawing never blocked";
    t.keys("ok");
    t.key("Enter");
    ASSERT_TRUE(t.wait_exit());
    EXPECT_EQ(t.wrapped_status(), 0);
    EXPECT_EQ(pane_history(t, "Podaj"), screen_lines(transcript_lines(expected)));
  }
}

// notecombo suspended at one of its pauses under a shell with job control
// (dash), the window resized or not while the shell has the terminal, and
// brought back with fg: every line the program wrote is in the scrollback or
// on the screen once, in order, and so is each of the shell's lines (the
// job's "Stopped", the fg typed, the job it names, the prompt at the end),
// however far the shell scrolled and whatever the terminal took back from
// its scrollback when the window grew.
TEST(ViewScrollback, SuspendedAndBroughtBackEveryLineStaysOnce) {
  struct Case {
    int columns, lines;  // the window while the program is stopped; 80x25: as it was
  };
  const Case cases[] = {{80, 25}, {80, 30}, {100, 40}, {80, 60}, {80, 20}};
  const std::string answer = "20 30 40 500";
  const std::vector<std::string> want = transcript_lines(e2e::run_piped(e2e::program("notecombo"), answer + "\n").out);
  const std::vector<std::string> ends = page_ends(want);
  constexpr std::size_t suspended_at = 3;  // the pause
  ASSERT_GT(ends.size(), suspended_at + 1) << "the answer must fill pages";
  const std::string program = e2e::program("notecombo");
  const std::string directory = program.substr(0, program.rfind('/'));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.lines));
    e2e::Tmux t(80, 25, 200000);
    t.start("cd " + e2e::quote(directory) + " && ENV= PS1='dash$ ' exec dash -i");
    auto prompt_shown = [&] {
      return t.wait_until([&] {
        std::vector<std::string> rows = t.screen();
        while (!rows.empty() && rows.back().empty()) rows.pop_back();
        return !rows.empty() && rows.back() == "dash$";
      });
    };
    ASSERT_TRUE(prompt_shown());
    t.keys("./notecombo");
    t.key("Enter");
    ASSERT_TRUE(t.wait_for_text("Podaj liczby"));
    t.keys(answer);
    t.key("Enter");
    for (std::size_t page = 0; page < ends.size(); ++page) {
      ASSERT_TRUE(t.wait_for_text(ends[page])) << ends[page];
      if (page == suspended_at) {
        t.key("C-z");
        ASSERT_TRUE(t.wait_for_text("Stopped"));
        ASSERT_TRUE(prompt_shown());
        t.resize(c.columns, c.lines);
        t.keys("fg");
        t.key("Enter");
        // Repainted: raw again, the page back, the cursor below it.
        ASSERT_TRUE(t.wait_until([&] {
          return t.terminal_is_raw() && t.shows_text(ends[page]) &&
                 t.cursor() == std::pair{0, std::min(24, c.lines - 1)};
        }));
      }
      t.keys(" ");
    }
    ASSERT_TRUE(t.wait_for_text(want.back()));
    t.keys(" ");
    ASSERT_TRUE(prompt_shown());
    std::vector<std::string> programs, shells;
    for (const std::string& l : pane_history(t, "Podaj"))
      (l.starts_with("[1]") || l.starts_with("dash$") || l == "./notecombo" ? shells : programs).push_back(l);
    EXPECT_EQ(programs, want);
    ASSERT_FALSE(shells.empty());
    EXPECT_TRUE(shells[0].starts_with("[1] + Stopped")) << shells[0];
    EXPECT_EQ(std::vector<std::string>(shells.begin() + 1, shells.end()),
              (std::vector<std::string>{"dash$ fg", "./notecombo", "dash$"}));
  }
}

// notecombo's pages: each screenful stays in the scrollback when the next
// key brings the next one.
TEST(ViewScrollback, NotecomboKeepsEveryPage) {
  const std::string answer = "3 6 20 200";
  const std::string expected = e2e::run_piped(e2e::program("notecombo"), answer + "\n").out;
  const std::vector<std::string> want = transcript_lines(expected);
  // The rows of the mixes, to know when each page is there.
  const std::vector<std::string> ends = page_ends(want);
  ASSERT_GE(ends.size(), 2u) << "the answer must fill pages";

  e2e::Tmux t(80, 25);
  t.start_wrapped(e2e::program("notecombo"));
  ASSERT_TRUE(t.wait_for_text("Podaj liczby"));
  t.keys(answer);
  t.key("Enter");
  for (const std::string& end : ends) {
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

// The POSIX consoles end to end: a probe program in a real terminal emulator
// (tmux) and through pipes. What is checked is what a user and the shell see:
// the view, the cursor, the keys as decoded, the break key and the signals,
// and the terminal's settings afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/e2e/harness.hpp"
#include "tests/instrumented.hpp"

namespace {

using namespace std::chrono_literals;

const std::string probe = CONSOLE_PROBE;

// Built with AddressSanitizer, as the probe then is too.
constexpr bool sanitized = tests::address_sanitizer;

std::string tmux_run(e2e::Tmux& t, const std::vector<std::string>& args) {
  std::vector<std::string> argv{"tmux", "-u", "-S", t.directory() + "/socket"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string s = e2e::run_command(argv);
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

std::string tmux_query(e2e::Tmux& t, const std::string& format) {
  return tmux_run(t, {"display-message", "-p", format});
}

// Whether the terminal shows its cursor (a frame cut short hides it).
bool cursor_shown(e2e::Tmux& t) { return tmux_query(t, "#{cursor_flag}") == "1"; }

std::string file(e2e::Tmux& t, const std::string& name) {
  std::ifstream f(t.directory() + "/" + name);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Starts the probe wrapped as start_wrapped does, and afterwards collects for
// 0.3 s whatever input the program left unread in the terminal (see leftover).
void start_probe(e2e::Tmux& t, const std::string& mode) {
  std::string d = e2e::quote(t.directory());
  t.start_wrapped_command(t.program_command(probe) + " " + mode,
                          {"", "stty -icanon -echo min 0 time 3; cat > " + d + "/leftover.tmp; stty " + "$(cat " + d +
                                   "/before); mv " + d + "/leftover.tmp " + d + "/leftover;"});
}

// Runs the probe on a fresh pseudo-terminal of 80x25 as its controlling
// terminal, with nothing typed, and returns every byte it wrote to that
// terminal; `status` receives the exit status (-1 if it did not exit).
std::string run_on_pty(const std::string& mode, int& status) {
  status = -1;
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "no pty";
  std::string slave = ptsname(master);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int fd = open(slave.c_str(), O_RDWR);  // the session's controlling terminal
    struct winsize ws {};
    ws.ws_col = 80;
    ws.ws_row = 25;
    ioctl(fd, TIOCSWINSZ, &ws);
    dup2(fd, 0);
    dup2(fd, 1);
    dup2(fd, 2);
    close(master);
    setenv("LANG", "C.UTF-8", 1);
    execl(probe.c_str(), probe.c_str(), mode.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string out;
  char buffer[65536];
  // Until the program has ended and closed its side (read then fails with EIO).
  bool stuck = false;
  for (;;) {
    struct pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, 120000) <= 0) {
      stuck = true;
      break;
    }
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  if (stuck) kill(pid, SIGKILL);
  int wait_status = 0;
  if (waitpid(pid, &wait_status, 0) == pid && WIFEXITED(wait_status)) status = WEXITSTATUS(wait_status);
  close(master);
  return out;
}

// The probe has ended and the pane shows all it wrote.
bool wait_status(e2e::Tmux& t) { return t.wait_exit(); }

// What the program left unread in the terminal's input, once the probe's
// wrapper has collected it; "(not collected)" if it never does.
std::string leftover(e2e::Tmux& t) {
  const std::string path = t.directory() + "/leftover";
  if (!t.wait_until([&] { return access(path.c_str(), F_OK) == 0; })) return "(not collected)";
  return file(t, "leftover");
}

TEST(PcConsoleInTerminal, ShowsTheModelReadsKeysAndRestoresTheTerminal) {
  e2e::Tmux t(80, 25);
  start_probe(t, "pc");
  ASSERT_TRUE(t.wait_until([&] { return t.line(0) == "probe ready" && t.cursor() == std::make_pair(0, 1); }))
      << t.line(0);
  EXPECT_NE(t.stty_now(), t.stty_before()) << "raw mode while running";

  t.keys("a");
  ASSERT_TRUE(t.wait_for_text("k 97,0 [a]"));
  t.key("Up");
  ASSERT_TRUE(t.wait_for_text("k 0,72"));
  t.key("F5");
  ASSERT_TRUE(t.wait_for_text("k 0,63"));
  t.key("BSpace");
  ASSERT_TRUE(t.wait_for_text("k 8,0"));
  t.keys("ż");
  ASSERT_TRUE(t.wait_for_text("k 190,0 [ż]")) << "code page 852 byte, shown as its glyph";
  t.key("Escape");
  ASSERT_TRUE(t.wait_for_text("k 27,0"));
  EXPECT_TRUE(t.wait_until([&] { return t.cursor() == std::make_pair(0, 7); }));

  t.keys("q");
  ASSERT_TRUE(wait_status(t));
  EXPECT_EQ(t.wrapped_status(), 0);
  EXPECT_EQ(t.stty_after(), t.stty_before());
  EXPECT_EQ(t.line(0), "probe ready") << "the output stays on the normal screen";
  EXPECT_EQ(leftover(t), "");
}

TEST(PcConsoleInTerminal, BreakKeyAndSignalsEndWithTheTerminalRestored) {
  struct Case {
    const char* what;
    int signal;  // sent with kill, or 0 to type the key
    const char* key;
    int status;
  };
  const Case cases[] = {
      {"interrupt key", 0, "C-c", 255},
      {"SIGINT from kill", SIGINT, nullptr, 255},
      {"SIGTERM", SIGTERM, nullptr, 128 + SIGTERM},
      {"SIGHUP", SIGHUP, nullptr, 128 + SIGHUP},
      {"quit key", 0, "C-\\", 128 + SIGQUIT},
      {"SIGABRT (an uncaught exception)", SIGABRT, nullptr, 128 + SIGABRT},
      {"SIGSEGV", SIGSEGV, nullptr, 128 + SIGSEGV},
  };
  for (const Case& c : cases) {
    if (c.signal == SIGSEGV && sanitized) continue;  // the sanitizer's handler reports the fault instead
    e2e::Tmux t(80, 25);
    start_probe(t, "pc");
    ASSERT_TRUE(t.wait_for_text("probe ready")) << c.what;
    if (c.signal)
      t.signal_program(c.signal);
    else
      t.key(c.key);
    ASSERT_TRUE(wait_status(t)) << c.what;
    EXPECT_EQ(t.wrapped_status(), c.status) << c.what;
    EXPECT_EQ(t.stty_after(), t.stty_before()) << c.what;
    EXPECT_TRUE(cursor_shown(t)) << c.what;
    if (c.status == 255) {
      EXPECT_EQ(t.line(1), "^C") << c.what;
    }
  }
}

// Keys typed in the same burst as the quit key, not yet read, die with the
// program instead of landing on the shell's next line.
TEST(PcConsoleInTerminal, QuitKeyTakesUnreadKeysWithIt) {
  e2e::Tmux t(80, 25);
  start_probe(t, "pc");
  ASSERT_TRUE(t.wait_for_text("probe ready"));
  t.keys("12\x1c");  // one write: the terminal raises the quit signal before the program reads 1 and 2
  ASSERT_TRUE(wait_status(t));
  EXPECT_EQ(t.wrapped_status(), 128 + SIGQUIT);
  EXPECT_EQ(leftover(t), "");
  EXPECT_EQ(t.stty_after(), t.stty_before());
}

// The pane's shell leads the session and does no job control, so the kernel
// discards the stop: the console hands the terminal over and takes it back at
// once, raw and repainted, as it would after a real stop and SIGCONT. (The
// programs are stopped for real under job control in test_signals.)
TEST(PcConsoleInTerminal, SuspendWithNothingToStopItGoesOnRawAndRepainted) {
  e2e::Tmux t(80, 25);
  start_probe(t, "pc");
  ASSERT_TRUE(t.wait_for_text("probe ready"));
  std::string before = t.stty_before();
  std::string raw = t.stty_now();

  // Something else writes on the terminal.
  std::ofstream(tmux_query(t, "#{pane_tty}")) << "\x1b[H\x1b[2Jscribble";
  ASSERT_TRUE(t.wait_for_text("scribble"));
  t.signal_program(SIGTSTP);
  ASSERT_TRUE(t.wait_until([&] { return t.line(0) == "probe ready"; })) << "repainted";
  EXPECT_EQ(t.stty_now(), raw);
  t.signal_program(SIGCONT);
  EXPECT_TRUE(t.wait_until([&] { return t.stty_now() == raw; }));
  t.keys("q");
  ASSERT_TRUE(wait_status(t));
  EXPECT_EQ(t.wrapped_status(), 0);
  EXPECT_EQ(t.stty_after(), before);
}

TEST(PcConsoleInTerminal, TwentyFourLinesKeepTheCursorLineInView) {
  e2e::Tmux t(80, 24);
  start_probe(t, "pc");
  ASSERT_TRUE(t.wait_for_text("probe ready"));
  t.keys("f");  // 30 numbered lines: the model scrolls; its last line is empty with the cursor
  ASSERT_TRUE(t.wait_for_text("row 30"));
  t.wait_until([&] { return t.line(22) == "row 30" && t.line(0) == "row 8" && t.cursor() == std::make_pair(0, 23); });
  EXPECT_EQ(t.line(22), "row 30");
  EXPECT_EQ(t.line(0), "row 8");
  EXPECT_EQ(t.cursor(), std::make_pair(0, 23));
  t.keys("q");
  ASSERT_TRUE(wait_status(t));
}

TEST(PcConsoleInTerminal, ResizeRepaintsClippedWithoutWrapping) {
  e2e::Tmux t(80, 25);
  start_probe(t, "pc");
  ASSERT_TRUE(t.wait_for_text("probe ready"));
  t.keys("f");
  ASSERT_TRUE(t.wait_for_text("row 30"));
  e2e::run_command({"tmux", "-u", "-S", t.directory() + "/socket", "resize-window", "-x", "6", "-y", "10"});
  ASSERT_TRUE(t.wait_until([&] { return t.line(0) == "row 22" && t.line(8) == "row 30"; })) << t.line(0);
  for (int y = 0; y < 10; ++y) EXPECT_LE(t.line(y).size(), 6u) << y;
  EXPECT_EQ(t.line(8), "row 30");
  t.keys("q");
  ASSERT_TRUE(wait_status(t));
  EXPECT_EQ(t.stty_after(), t.stty_before());
}

TEST(PcConsoleInTerminal, LongOutputIsShownAtABoundedRateNotPerCharacter) {
  // 2,000,000 one-letter statements, the screen scrolling all along: frames
  // every few tens of milliseconds pass each line through the terminal once,
  // into its scrollback (about a line of bytes for a line of letters), while
  // a frame per statement would send over ten bytes a letter.
  int status = 0;
  std::string shown = run_on_pty("long", status);
  EXPECT_EQ(status, 0);
  EXPECT_LT(shown.size(), 2 * 2000000u);
  // The model's last line of letters reached the terminal, and the cursor is
  // shown again at the end.
  EXPECT_NE(shown.find("xyzabcdefghijklmnopqrstuvwxyzab\x1b[25;1H"), std::string::npos);
  EXPECT_TRUE(shown.ends_with("\x1b[?25h\x1b>"));  // the keypad mode too
}

TEST(StdConsoleInTerminal, KeyWaitReadsOneKeyWholeAndRestores) {
  enum Send { literal, named, hex };
  struct Case {
    const char* key;
    Send send;
    const char* shows;
  };
  const Case cases[] = {
      {"x", literal, "key 120,0"}, {"C-c", named, "key 3,0"},  // the interrupt key is an ordinary key here
      {"C-z", named, "key 26,0"},  {"Up", named, "key 0,72"},  // its whole sequence is read, nothing left for the shell
      {"F12", named, "key 0,134"}, {"Escape", named, "key 27,0"},
      {"b1", hex, "key 0,0"},  // a byte that is no character (a Latin-2 terminal's letter) is a key press too
  };
  for (const Case& c : cases) {
    e2e::Tmux t(80, 25);
    start_probe(t, "std");
    ASSERT_TRUE(t.wait_for_text("ready>")) << c.key;
    t.wait_until([&] { return t.line(0) == "ready>" && t.cursor() == std::make_pair(7, 0); });
    EXPECT_EQ(t.line(0), "ready>") << "the screen was cleared";
    EXPECT_EQ(t.cursor(), std::make_pair(7, 0));
    // Typed before the wait takes the terminal raw, the key would be echoed
    // by the line discipline (and Ctrl-C would be a signal).
    ASSERT_TRUE(t.wait_until([&] { return t.terminal_is_raw(); })) << c.key;
    if (c.send == literal)
      t.keys(c.key);
    else if (c.send == named)
      t.key(c.key);
    else
      tmux_run(t, {"send-keys", "-H", c.key});
    ASSERT_TRUE(wait_status(t)) << c.key;
    EXPECT_EQ(t.wrapped_status(), 0) << c.key;
    EXPECT_EQ(t.line(0), std::string("ready> ") + c.shows) << c.key;
    EXPECT_EQ(t.stty_after(), t.stty_before()) << c.key;
    EXPECT_EQ(leftover(t), "") << c.key;
  }
}

TEST(StdConsoleInTerminal, SignalsDuringTheKeyWaitRestoreTheTerminal) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT}) {
    e2e::Tmux t(80, 25);
    start_probe(t, "std");
    ASSERT_TRUE(t.wait_for_text("ready>"));
    ASSERT_TRUE(t.wait_until([&] { return t.terminal_is_raw(); })) << "in raw mode";
    t.signal_program(sig);
    ASSERT_TRUE(wait_status(t)) << sig;
    EXPECT_EQ(t.wrapped_status(), 128 + sig);
    EXPECT_EQ(t.stty_after(), t.stty_before()) << sig;
  }
}

TEST(ConsolesOnPipes, PcConsoleBytesAreKeysAndTheStreamIsUnchanged) {
  setenv("LC_ALL", "C", 1);  // outside a UTF-8 locale, where text is not recoded
  auto r = e2e::run_piped(probe, "a\r\nb\n\x1b[A", {"stream"});
  std::string all;
  for (int k = 0; k < 1000; ++k)
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  ASSERT_GE(r.out.size(), all.size());
  EXPECT_EQ(r.out.substr(0, all.size()), all) << "every byte unchanged and in order";
  // LF is Enter, CR dropped, Esc and the rest are plain bytes, then the input ends.
  EXPECT_EQ(r.out.substr(all.size()),
            "probe ready\r\nk 97,0 [a]\r\nk 13,0 [ ]\r\nk 98,0 [b]\r\nk 13,0 [ ]\r\n"
            "k 27,0 [ ]\r\nk 91,0 [[]\r\nk 65,0 [A]\r\nended\r\n");
  EXPECT_EQ(r.status, 3);
}

TEST(ConsolesOnPipes, StdConsoleKeyWaitTakesOneByte) {
  auto r = e2e::run_piped(probe, "xy", {"std"});
  EXPECT_EQ(r.out, "ready> key 120,0");
  EXPECT_EQ(r.status, 0);
  r = e2e::run_piped(probe, "", {"std"});
  EXPECT_EQ(r.out, "ready> ended");
  EXPECT_EQ(r.status, 0);
}

TEST(ConsolesOnPipes, ClosedStandardInputHasEnded) {
  // Started with standard input closed, a console must not take a pipe or
  // terminal of its own for it and wait there for ever.
  struct Case {
    const char* mode;
    const char* out;
  };
  for (const Case& c : {Case{"pc", "probe ready\r\nended\r\nstatus 3"}, Case{"std", "ready> endedstatus 0"}}) {
    std::string out = e2e::run_command(
        {"setsid", "-w", "sh", "-c", "timeout 120 " + e2e::quote(probe) + " " + c.mode + " <&-; echo status $?"});
    EXPECT_EQ(out, std::string(c.out) + "\n") << c.mode;
  }
}

}  // namespace

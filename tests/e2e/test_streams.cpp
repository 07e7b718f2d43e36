// The four programs at the edges of their streams: the command line, output
// that cannot be written, input that cannot be read, a reader that has gone, keys typed
// after the last one a program uses, output redirected while the keyboard is
// a terminal, and text in a UTF-8 locale.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.hpp"

namespace {

using namespace std::chrono_literals;

// Each program with an input that runs it to its normal end.
struct Program {
  const char* name;
  const char* input;
};
const Program programs[] = {
    {"pisum", "0.5\n"},
    {"harmsum", "0.5\n"},
    {"notecombo", "1 0 0 50\n"},
    {"startri", "3\n\n"},
};

// Runs `shell` (with $0 the program, $1 a file holding `input`) in a session
// of its own, so no terminal is there; stdout and stderr as the shell says.
std::string run_shell(const std::string& program, const std::string& input, const std::string& shell, int* status) {
  static int runs = 0;
  const std::string file =
      testing::TempDir() + "streams_input_" + std::to_string(getpid()) + "_" + std::to_string(++runs);
  std::ofstream(file, std::ios::binary) << input;
  return e2e::run_command({"setsid", "-w", "sh", "-c", shell, e2e::program(program), file}, status);
}

// ---- The command line ----

// As GNU tools read theirs: the first of --help and --version answers (a
// long option may be shortened), `--` ends the options, and anything else is
// named on standard error with the hint, status 2, before the program starts.
TEST(CommandLine, OptionsAsGnuToolsReadThem) {
  struct Case {
    std::vector<std::string> args;
    const char* answer;  // "help", "version", "run" (as with no arguments), or the error's first line
  };
  const Case cases[] = {
      {{"--help"}, "help"},
      {{"--he"}, "help"},
      {{"--help", "--bogus"}, "help"},
      {{"--version"}, "version"},
      {{"--v"}, "version"},
      {{"--version", "--help"}, "version"},
      {{"--"}, "run"},
      {{"--bogus"}, "unrecognized option '--bogus'"},
      {{"--bogus", "--help"}, "unrecognized option '--bogus'"},
      {{"--helpx"}, "unrecognized option '--helpx'"},
      {{"--help=yes"}, "option '--help' doesn't allow an argument"},
      {{"--vers=1"}, "option '--version' doesn't allow an argument"},
      {{"-h"}, "invalid option -- 'h'"},
      {{"0.5"}, "extra operand '0.5'"},
      {{"-"}, "extra operand '-'"},
      {{"--", "--help"}, "extra operand '--help'"},
      {{"--", "--"}, "extra operand '--'"},
  };
  for (const Program& p : programs) {
    const std::string name = p.name;
    const e2e::Result plain = e2e::run_piped(e2e::program(name), p.input);
    ASSERT_EQ(plain.status, 0) << name;
    for (const Case& c : cases) {
      SCOPED_TRACE(name + " " + testing::PrintToString(c.args));
      const e2e::Result r = e2e::run_piped(e2e::program(name), p.input, c.args);
      const std::string answer = c.answer;
      if (answer == "help") {
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.rfind("Usage: " + name + " [OPTION]\n", 0), 0u) << r.out;
        // The series programs' arithmetic as it is, not in floats alone, and
        // their one option, which widens the column.
        if (name == "pisum" || name == "harmsum") {
          EXPECT_NE(r.out.find("80-bit extended format"), std::string::npos);
          EXPECT_NE(r.out.find("\n      --sums=FILE  write the partial sums of the series, pass by pass,\n"
                               "                     to FILE as tab-separated text\n"
                               "      --help       display this help and exit\n"
                               "      --version    output version information and exit\n"),
                    std::string::npos)
              << r.out;
        } else {
          EXPECT_NE(r.out.find("\n      --help     display this help and exit\n"
                               "      --version  output version information and exit\n"),
                    std::string::npos)
              << r.out;
        }
      } else if (answer == "version") {
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, name + " (consoleseries) " PROJECT_VERSION_STRING
                                "\n"
                                "Copyright (c) 2026 the consoleseries authors\n"
                                "License MIT: <https://opensource.org/license/mit>.\n"
                                "This is free software: you are free to change and redistribute it.\n"
                                "There is NO WARRANTY, to the extent permitted by law.\n");
      } else if (answer == "run") {
        EXPECT_EQ(r.status, plain.status);
        EXPECT_EQ(r.out, plain.out);
        EXPECT_EQ(r.err, plain.err);
      } else {
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");  // the program did not run
        EXPECT_EQ(r.err, name + ": " + answer + "\nTry '" + name + " --help' for more information.\n");
      }
    }
  }
}

// ---- Output that cannot be written, input that cannot be read ----

// The program takes its course, and its end says what was lost: status 1 and
// one line naming the error, whatever standard output was.
TEST(Streams, OutputThatCannotBeWrittenEndsWithAWriteError) {
  struct Output {
    const char* redirection;
    const char* reason;
  };
  const Output outputs[] = {
      {">/dev/full", "No space left on device"},
      {"1</", "Bad file descriptor"},  // a directory, open for reading only
      {">&-", "Bad file descriptor"},  // closed
  };
  for (const Output& o : outputs) {
    for (const Program& p : programs) {
      SCOPED_TRACE(std::string(p.name) + " " + o.redirection);
      int status = -1;
      const std::string err =
          run_shell(p.name, p.input, std::string("exec \"$0\" < \"$1\" 2>&1 ") + o.redirection, &status);
      EXPECT_EQ(status, 1);
      EXPECT_EQ(err, std::string(p.name) + ": write error: " + o.reason + "\n");
      const std::string help = run_shell(p.name, "", std::string("exec \"$0\" --help 2>&1 ") + o.redirection, &status);
      EXPECT_EQ(status, 1);
      EXPECT_EQ(help, std::string(p.name) + ": write error: " + o.reason + "\n");
    }
  }
}

// The same in the middle of startri's long runs of one character, which go
// out in blocks: the first block that fails is the error, said once; a reader
// that goes mid-run ends the program by SIGPIPE, or, with SIGPIPE ignored,
// with the write error.
TEST(Streams, WriteErrorInTheMiddleOfARun) {
  struct Case {
    const char* shell;  // $0 startri; its status, then its standard error
    std::string expected;
  };
  const Case cases[] = {
      {"printf '3000\\n\\n' | \"$0\" >/dev/full 2>\"$1\"; echo $?",
       "1\nstartri: write error: No space left on device\n"},
      {"printf '3000\\n\\n' | \"$0\" 2>\"$1\" | head -c 100000 >/dev/null; echo \"${PIPESTATUS[1]}\"", "141\n"},
      {"trap '' PIPE; printf '3000\\n\\n' | \"$0\" 2>\"$1\" | head -c 100000 >/dev/null; echo \"${PIPESTATUS[1]}\"",
       "1\nstartri: write error: Broken pipe\n"},
  };
  const std::string err_file = testing::TempDir() + "streams_run_err_" + std::to_string(getpid());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shell);
    int status = -1;
    const std::string out = e2e::run_command({"timeout", "20", "setsid", "-w", "bash", "-c",
                                              std::string(c.shell) + "; cat \"$1\"", e2e::program("startri"), err_file},
                                             &status);
    EXPECT_EQ(status, 0) << "timed out";
    EXPECT_EQ(out, c.expected);
  }
}

// A directory as standard input is an error, named, not an end of input.
TEST(Streams, InputThatCannotBeReadIsNamed) {
  for (const Program& p : programs) {
    SCOPED_TRACE(p.name);
    int status = -1;
    const std::string err = run_shell(p.name, "", "exec \"$0\" < / 2>&1 >/dev/null", &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, std::string(p.name) + ": cannot read standard input: Is a directory\n");
  }
}

// A reader that has gone ends a program that would otherwise refuse answers
// for ever: by SIGPIPE, at its first write after; started with SIGPIPE
// ignored, with the write error and status 1.
TEST(Streams, ReaderGoneEndsTheProgram) {
  const std::string err_file = testing::TempDir() + "streams_err_" + std::to_string(getpid());
  for (const char* name : {"pisum", "harmsum", "startri"}) {
    for (bool ignored : {false, true}) {
      SCOPED_TRACE(std::string(name) + (ignored ? " SIGPIPE ignored" : ""));
      int status = -1;
      const std::string out = e2e::run_command(
          {"timeout", "20", "setsid", "-w", "bash", "-c",
           std::string(ignored ? "trap '' PIPE; " : "") +
               "yes x 2>/dev/null | \"$0\" 2>\"$1\" | head -c 20 >/dev/null; echo \"${PIPESTATUS[1]}\"; cat \"$1\"",
           e2e::program(name), err_file},
          &status);
      EXPECT_EQ(status, 0) << "timed out";
      EXPECT_EQ(out, ignored ? "1\n" + std::string(name) + ": write error: Broken pipe\n" : "141\n");
    }
  }
}

// ---- Text in a UTF-8 locale ----

TEST(Streams, PipedTextIsUtf8InAUtf8LocaleAndBytesOtherwise) {
  struct Case {
    const char* locale;
    std::string input;
    std::string echoed;  // what the stream shows of the typed line
  };
  // clang-format off
  const Case cases[] = {
      {"C.UTF-8", "\xC4\x85\n\n", "\xC4\x85"},              // one letter: 0xA5 within, UTF-8 outside
      {"C.UTF-8", "\xC5\x82\xE2\x82\xAC\xFF" "a\n\n", "\xC5\x82" "a"},  // a letter the code page lacks and a stray byte are dropped
      {"C.UTF-8", "\t\x7fx\n\n", "\x7fx"},                 // DEL as it is (the tab a key the editor ignores)
      {"C", "\xC4\x85\n\n", "\xC4\x85"},                     // two bytes, each a key of its own
      {"C", "\xA5\n\n", "\xA5"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + testing::PrintToString(c.input));
    int status = -1;
    const std::string out =
        run_shell("startri", c.input, std::string("LC_ALL=") + c.locale + " exec \"$0\" < \"$1\" 2>&1", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "Podaj wysokosc trojkata: " + c.echoed + "\r\nZly format danych\r\n" + "Podaj wysokosc trojkata: ");
  }
}

// Into a regular file the byte stream goes in pieces that end on the file's
// own blocks, wherever the program's bytes begin in it: a new file, a file
// appended to, a description the shell has written to first. The file then
// holds what was there and what a pipe gets, byte for byte, over several
// blocks.
TEST(Streams, OutputIntoAFileIsWhatAPipeGets) {
  struct Case {
    const char* program;
    const char* input;
    std::string shell;   // writes "$1.out"
    std::string before;  // what the file holds ahead of the program's bytes
  };
  const std::string run = "\"$0\" < \"$1\"";
  const Case cases[] = {
      {"startri", "700\n\n", run + " > \"$1.out\"", ""},
      {"startri", "700\n\n", "printf 'held\\n' > \"$1.out\"; " + run + " >> \"$1.out\"", "held\n"},
      {"startri", "700\n\n", "{ printf 'shell\\n'; " + run + "; } > \"$1.out\"", "shell\n"},
      {"notecombo", "200 200 200 4000\n", run + " > \"$1.out\"", ""},
      {"notecombo", "200 200 200 4000\n", "printf 'held\\n' > \"$1.out\"; " + run + " >> \"$1.out\"", "held\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + ": " + c.shell);
    int piped_status = -1, status = -1;
    const std::string piped = run_shell(c.program, c.input, run, &piped_status);
    EXPECT_EQ(piped_status, 0);
    EXPECT_GT(piped.size(), 3u * 65536u);
    const std::string file =
        run_shell(c.program, c.input, c.shell + "; s=$?; cat \"$1.out\"; rm -f \"$1.out\"; exit $s", &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(file == c.before + piped) << file.size() << " bytes, " << c.before.size() + piped.size() << " expected";
  }
}

// A file as standard input is left set just after the last byte the program
// used, however it ends, so that the next command reads the rest; a pipe
// cannot be given back.
TEST(Streams, SeekableInputIsLeftAfterTheLastByteUsed) {
  struct Case {
    const char* program;
    std::string input;
    std::string rest;    // what cat reads after it
    const char* status;  // the program's
  };
  const Case cases[] = {
      {"startri", "3\n\nrest\n", "rest\n", "0"},
      {"startri", "x\nk2\nok\nrest", "rest", "0"},          // a refused answer and its key
      {"startri", "3\n", "", "0"},                          // all used: at the end
      {"notecombo", "1 0 0 50\nkafter\n", "after\n", "0"},  // the final key is one byte
      {"notecombo", "1 x\nafter\n", "after\n", "106"},      // a run-time error ends the line's reading
      {"pisum", "0.5\nkrest\n", "rest\n", "0"},             // the answer's line, then the final key, one byte
      {"harmsum", "x\n0.5 more\nkrest", "rest", "0"},       // a refused answer; the rest of a line goes with it
      {"pisum", "0.5\n", "", "0"},                          // the final key finds the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + testing::PrintToString(c.input));
    int status = -1;
    const std::string out =
        run_shell(c.program, c.input, "{ \"$0\" >/dev/null; echo \"[$?]\"; cat; } < \"$1\"", &status);
    EXPECT_EQ(out, "[" + std::string(c.status) + "]\n" + c.rest);
  }
}

// The same when a signal or the break key ends the program: what it used of
// a file is gone, the rest is the next reader's. The program is drawing a
// triangle into a pipe when the signal comes: one that is full (SIGTERM,
// SIGHUP, SIGINT), whose reader has gone (SIGPIPE), or that is read on
// (SIGINT). The break key ends the program at once even while the pipe is
// full; what it wrote last, "^C" and the line end, the pipe's reader still
// gets.
TEST(Streams, SeekableInputIsLeftAfterTheLastByteUsedWhenASignalEnds) {
  enum class Reader { stops, goes, reads };
  struct Case {
    int signal;
    Reader reader;
  };
  const Case cases[] = {{SIGTERM, Reader::stops},
                        {SIGHUP, Reader::stops},
                        {SIGPIPE, Reader::goes},
                        {SIGINT, Reader::stops},
                        {SIGINT, Reader::reads}};
  for (const Case& c : cases) {
    const int sig = c.signal;
    SCOPED_TRACE("signal " + std::to_string(sig) + ", reader " + std::to_string(static_cast<int>(c.reader)));
    char path[] = "/tmp/give-back-XXXXXX";
    const int made = mkstemp(path);
    ASSERT_GE(made, 0);
    const std::string input = "30000\nrest\n";
    ASSERT_EQ(::write(made, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    ::close(made);
    const int in = ::open(path, O_RDONLY | O_CLOEXEC);  // shared with the program, as a shell's `< f`
    ::unlink(path);
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    const std::string program = e2e::program("startri");
    const pid_t pid = fork();
    if (pid == 0) {
      setsid();
      dup2(in, 0);
      dup2(out[1], 1);
      const int null = ::open("/dev/null", O_WRONLY);
      dup2(null, 2);
      signal(SIGPIPE, SIG_DFL);
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    ::close(out[1]);
    // The triangle has begun: its answer is used.
    std::string drawn;
    char buffer[4096];
    while (drawn.size() < 10000) {
      const ssize_t n = ::read(out[0], buffer, sizeof buffer);
      if (n <= 0) break;
      drawn.append(buffer, static_cast<std::size_t>(n));
    }
    ASSERT_GE(drawn.size(), 10000u);
    std::thread reader;
    if (c.reader == Reader::goes) {
      ::close(out[0]);
    } else if (c.reader == Reader::reads) {
      reader = std::thread([&] {
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
          drawn.append(buffer, static_cast<std::size_t>(n));
      });
      kill(pid, sig);
    } else {
      // Blocked writing into the full pipe.
      const auto deadline = std::chrono::steady_clock::now() + 30s;
      const auto blocked = [&] {
        const std::string call = e2e::proc_file(pid, "syscall");
        const std::string stat = e2e::proc_file(pid, "stat");
        const std::size_t name_end = stat.rfind(')');
        return call.rfind(std::to_string(SYS_write) + " ", 0) == 0 && name_end != std::string::npos &&
               stat.compare(name_end, 3, ") S") == 0;
      };
      while (!blocked() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
      ASSERT_TRUE(blocked());
      kill(pid, sig);
    }
    // Ended with nobody reading the full pipe.
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    pid_t ended = 0;
    while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(2ms);
    if (ended == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "still running with the pipe full";
    }
    if (sig == SIGINT) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255) << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    }
    if (c.reader == Reader::stops && sig == SIGINT) {
      for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        drawn.append(buffer, static_cast<std::size_t>(n));
    }
    if (reader.joinable()) reader.join();
    if (sig == SIGINT) {
      EXPECT_EQ(drawn.substr(drawn.size() - 4), "^C\r\n");
    }
    if (c.reader != Reader::goes) ::close(out[0]);
    std::string rest;
    for (ssize_t n; (n = ::read(in, buffer, sizeof buffer)) > 0;) rest.append(buffer, static_cast<std::size_t>(n));
    EXPECT_EQ(rest, "rest\n");
    ::close(in);
  }
}

// ---- In a terminal ----

std::string read_text(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// A pane running a program wrapped, after which the shell reads one line
// from the terminal and shows it: what the program left unread turns up
// there (a CR typed while the terminal was raw is taken off).
class Pane {
 public:
  // `redirection` may name "$DIR", the pane's scratch directory.
  explicit Pane(const std::string& program, std::string redirection = "") {
    if (std::size_t at = redirection.find("$DIR"); at != std::string::npos)
      redirection.replace(at, 4, e2e::quote(tmux.directory()));
    tmux.start_wrapped_command(
        tmux.program_command(e2e::program(program)) + " " + redirection,
        {"", "printf 'next> '; IFS= read -r line; printf 'got [%s]\\n' \"$(printf '%s' \"$line\" | tr -d '\\r')\";"});
  }
  std::string file(const std::string& name) { return read_text(tmux.directory() + "/" + name); }
  bool ended() { return !file("status").empty(); }
  // Waits for the end; the status and the terminal settings as found.
  std::string status() {
    EXPECT_TRUE(tmux.wait_until([&] { return ended(); }));
    EXPECT_EQ(file("before"), file("after"));
    std::string s = file("status");
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  // The line the shell read after the program.
  void expect_shell_got(const std::string& line) {
    ASSERT_TRUE(tmux.wait_for_text("next>"));
    tmux.keys(line.empty() ? "ok" : "");
    tmux.key("Enter");
    const std::string got = "got [" + (line.empty() ? std::string("ok") : line) + "]";
    EXPECT_TRUE(tmux.wait_for_text(got)) << testing::PrintToString(tmux.screen());
  }
  e2e::Tmux tmux{80, 25};
};

// Keys typed in one burst after the last key a program uses reach the shell:
// after the final key wait, after the final line, after a run-time error.
TEST(StreamsTerminal, KeysTypedAfterTheLastOneReachTheShell) {
  struct Case {
    const char* program;
    const char* answer;  // typed first, then Enter
    const char* shown;   // on the screen once the program waits for its last key
    const char* burst;   // the last key and the keys for the shell, in one burst
    const char* status;
  };
  const Case cases[] = {
      {"notecombo", "1 0 0 50", " 1 |  0 |  0 |  50", "xecho HI\r", "0"},
      {"startri", "3", "*****", "\recho HI\r", "0"},
      {"notecombo", "1 x", "1 x", "", "106"},
      {"pisum", "0.5", "Suma 4.000000", "xecho HI\r", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + std::string(" ") + c.answer);
    Pane pane(c.program);
    ASSERT_TRUE(pane.tmux.wait_for_text("Podaj"));
    if (*c.burst == '\0') {
      // The run-time error comes with the Enter: the rest of the burst follows it.
      pane.tmux.keys(std::string(c.answer) + "\recho HI\r");
    } else {
      pane.tmux.keys(c.answer);
      pane.tmux.key("Enter");
      ASSERT_TRUE(pane.tmux.wait_for_text(c.shown));
      ASSERT_TRUE(pane.tmux.wait_until([&] { return pane.tmux.terminal_is_raw() || pane.ended(); }));
      pane.tmux.keys(c.burst);
    }
    EXPECT_EQ(pane.status(), c.status);
    pane.expect_shell_got("echo HI");
  }
}

// Whether the interrupt signal waits for a process (stopped, it is not yet
// taken).
bool interrupt_pending(long pid) {
  const std::string status = e2e::proc_file(pid, "status");
  const std::size_t at = status.find("ShdPnd:");
  if (at == std::string::npos) return false;
  const unsigned long pending = std::strtoul(status.c_str() + at + 7, nullptr, 16);
  return (pending >> (SIGINT - 1) & 1u) != 0;
}

// The break key throws away what was typed ahead. The screen is shown on the
// keyboard's terminal with its bytes logged to standard output. The keys and
// the break key come while the program is stopped, drawing or at its last
// key wait, however fast it draws: none of those keys is read before the
// break, none reaches the shell after it.
TEST(StreamsTerminal, BreakKeyDiscardsKeysTypedAhead) {
  Pane pane("startri", "> /dev/null");
  e2e::Tmux& t = pane.tmux;
  ASSERT_TRUE(t.wait_for_text("Podaj"));
  t.keys("30000");
  t.key("Enter");
  ASSERT_TRUE(t.wait_for_text("*****"));
  const long pid = t.program_pid();
  ASSERT_GT(pid, 0);
  t.signal_program(SIGSTOP);
  ASSERT_TRUE(t.wait_until([&] { return t.program_state() == 'T'; }));
  t.keys("echo HI\r");
  ASSERT_TRUE(t.wait_until([&] { return t.unread_input() == 8; }));
  t.key("C-c");
  ASSERT_TRUE(t.wait_until([&] { return interrupt_pending(pid); }));
  t.signal_program(SIGCONT);
  EXPECT_EQ(pane.status(), "255");
  pane.expect_shell_got("");
}

// The byte stream logged to a file that cannot take it, while the screen
// shows on the keyboard's terminal: the drawing goes on to its end, and the
// write error is said once, with a failing status.
TEST(StreamsTerminal, WriteErrorOfTheLoggedStreamIsReported) {
  Pane pane("startri", "> /dev/full");
  ASSERT_TRUE(pane.tmux.wait_for_text("Podaj"));
  pane.tmux.keys("3000\r\r");  // the height, then the last key, typed ahead
  EXPECT_EQ(pane.status(), "1");
  const std::string message = "startri: write error: No space left on device";
  ASSERT_TRUE(pane.tmux.wait_for_text(message));
  const std::vector<std::string> screen = pane.tmux.screen();
  EXPECT_EQ(std::count(screen.begin(), screen.end(), message), 1) << testing::PrintToString(screen);
  pane.expect_shell_got("");
}

// A message on standard error does not stand glued to the prompt.
TEST(StreamsTerminal, MessageOnALineOfItsOwn) {
  struct Case {
    const char* program;
    const char* redirection;
    const char* prompt;
    std::string message;
  };
  const Case cases[] = {
      {"pisum", "< /dev/null", "Podaj dokladnosc:", "pisum: no accuracy given before the end of input"},
      {"startri", "< /", "Podaj wysokosc trojkata:", "startri: cannot read standard input: Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    Pane pane(c.program, c.redirection);
    EXPECT_EQ(pane.status(), "1");
    ASSERT_TRUE(pane.tmux.wait_for_text(c.message));
    EXPECT_EQ(pane.tmux.line(0), c.prompt);
    EXPECT_EQ(pane.tmux.line(1), c.message);
  }
}

// Keys typed before the program starts, while the terminal is still in its
// line mode (which makes Enter a line feed), are read as typed: Enter ends
// the line, and the lines stay apart.
TEST(StreamsTerminal, KeysTypedBeforeTheProgramStartsAreTypedAhead) {
  struct Case {
    const char* program;
    const char* typed;
    const char* shown;  // once the program has taken the keys
  };
  const Case cases[] = {
      {"startri", "3\rok\r", "*****"},
      {"notecombo", "2 5 10 100\rk", " 2 |  0 |  0 | 100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    e2e::Tmux t(80, 25);
    t.start_wrapped_command("sleep 1; " + t.program_command(e2e::program(c.program)), {});
    t.keys(c.typed);
    EXPECT_EQ(t.program_pid(), -1) << "typed after the program started";
    ASSERT_TRUE(t.wait_exit());
    EXPECT_EQ(t.wrapped_status(), 0);
    EXPECT_TRUE(t.shows_text(c.shown)) << testing::PrintToString(t.screen());
    EXPECT_EQ(t.stty_before(), t.stty_after());
  }
}

// Standard output into a pipe whose reader shows it on the same terminal
// (tee): the program paints no screen of its own there, so the terminal
// shows the reader's copy of the byte stream alone, ungarbled; the pipe gets
// exactly the stream.
TEST(StreamsTerminal, OutputIntoAPipeIsShownByItsReaderAlone) {
  Pane pane("startri", "| tee $DIR/log");
  ASSERT_TRUE(pane.tmux.wait_until([&] { return pane.tmux.line(0) == "Podaj wysokosc trojkata:"; }));
  pane.tmux.keys("3");
  pane.tmux.key("KPEnter");  // the keypad's Enter is Enter here too
  ASSERT_TRUE(pane.tmux.wait_for_text("*****"));
  pane.tmux.key("Enter");
  EXPECT_EQ(pane.status(), "0");
  const std::string stream = e2e::run_piped(e2e::program("startri"), "3\n\n").out;
  EXPECT_EQ(pane.file("log"), stream);
  const std::vector<std::string> screen = pane.tmux.screen();
  EXPECT_EQ(std::vector<std::string>(screen.begin(), screen.begin() + 5),
            (std::vector<std::string>{"Podaj wysokosc trojkata: 3", "  *", " ***", "*****", ""}));
}

// Standard output redirected: the terminal shows the dialogue and the echo;
// the file holds exactly the stream a pipe would carry, text as UTF-8.
TEST(StreamsTerminal, RedirectedOutputStillShowsTheScreen) {
  Pane pane("startri", "> $DIR/out");
  ASSERT_TRUE(pane.tmux.wait_until([&] { return pane.tmux.line(0) == "Podaj wysokosc trojkata:"; }));
  pane.tmux.keys("\xC4\x85");
  pane.tmux.key("Enter");
  ASSERT_TRUE(pane.tmux.wait_for_text("Zly format danych"));
  EXPECT_EQ(pane.tmux.line(0), "Podaj wysokosc trojkata: \xC4\x85");
  pane.tmux.key("Enter");  // the key after the message
  ASSERT_TRUE(pane.tmux.wait_until([&] { return pane.tmux.line(0) == "Podaj wysokosc trojkata:"; }));
  pane.tmux.keys("2");
  pane.tmux.key("Enter");
  ASSERT_TRUE(pane.tmux.wait_for_text("***"));
  EXPECT_EQ(pane.tmux.line(1), " *");
  pane.tmux.key("Enter");
  EXPECT_EQ(pane.status(), "0");
  const std::string p = "Podaj wysokosc trojkata: ";
  EXPECT_EQ(pane.file("out"), p + "\xC4\x85\r\nZly format danych\r\n" + p + "2\r\n *\r\n***\r\n\r\n");
}

}  // namespace

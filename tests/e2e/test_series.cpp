// pisum and harmsum run for real: through pipes (each line one answer, the
// key one byte of input) and in a tmux pane of 80x25 under a shell, where the
// screen is cleared, the terminal's line input echoes the answer and the
// final key is read raw.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"

namespace {

using namespace std::chrono_literals;

const std::string prompt = "Podaj dokladnosc: ";

// ---- Through pipes ----

TEST(SeriesPipes, Transcripts) {
  struct Case {
    const char* program;
    const char* input;
    int status;
    std::string out;
  };
  const std::string& p = prompt;
  // clang-format off
  const Case cases[] = {
      {"pisum", "0.001\n", 0, p + "Suma 3.185050 z dokladnoscia 0.001000"},
      {"pisum", "0.001\r\n", 0, p + "Suma 3.185050 z dokladnoscia 0.001000"},
      {"pisum", "\n   \n\r\n0.001\n", 0, p + "Suma 3.185050 z dokladnoscia 0.001000"},  // blank lines
      {"pisum", "2\nabc\n0.0000009 0.5\n0.5 junk\n", 0, p + p + p + p + "Suma 4.000000 z dokladnoscia 0.500000"},
      {"pisum", "0.01", 0, p + "Suma 3.283739 z dokladnoscia 0.010000"},  // no line end at all
      {"harmsum", "0\n", 0, p + "Suma 15.403683 z dokladnoscia 0.000000"},
      {"harmsum", "-0\r\n", 0, p + "Suma 15.403683 z dokladnoscia 0.000000"},
      {"harmsum", "1.5\n0.1\n", 0, p + p + "Suma 3.019877 z dokladnoscia 0.100000"},
      // The input ends before an accuracy is accepted: nothing but prompts.
      {"pisum", "", 1, p},
      {"pisum", "0\n", 1, p + p},
      {"harmsum", "abc\n\n", 1, p + p},
      {"harmsum", "+INF\x1a" "0.5\n", 1, p + p},  // Ctrl-Z ends the input
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " <<< " + e2e::quote(c.input));
    const e2e::Result r = e2e::run_piped(e2e::program(c.program), c.input);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    if (c.status == 0) {
      EXPECT_EQ(r.err, "");
    } else {
      // One line on standard error, naming the program.
      EXPECT_EQ(r.err.rfind(std::string(c.program) + ": ", 0), 0u) << r.err;
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
  }
}

// ---- Files ----

// A directory of this test's own: the same tests of another build may run at
// the same time on the machine.
class Scratch {
 public:
  Scratch() {
    std::string t = testing::TempDir() + "series_e2e_XXXXXX";
    if (mkdtemp(t.data())) dir_ = t;
  }
  ~Scratch() {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  std::string write_file(const std::string& name, const std::string& bytes) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

 private:
  std::string dir_;
};

// Standard input from a file or device: the same dialogue as from a pipe.
TEST(SeriesFiles, StandardInputFromAFileOrDevNull) {
  struct Case {
    const char* program;
    std::string input;  // a path
    int status;
    std::string out;
  };
  Scratch scratch;
  const Case cases[] = {
      {"pisum", scratch.write_file("crlf", "0,5\r\n0.25\r\nk"), 0,
       prompt + prompt + "Suma 4.000000 z dokladnoscia 0.250000"},
      {"harmsum", scratch.write_file("comma", "0,5\n"), 0, prompt + "Suma 15.403683 z dokladnoscia 0.000000"},
      {"pisum", "/dev/null", 1, prompt},
      {"harmsum", "/dev/null", 1, prompt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " < " + c.input);
    int status = -1;
    // In a session of its own: no terminal to clear.
    const std::string out = e2e::run_command(
        {"setsid", "-w", "sh", "-c", "exec \"$0\" < \"$1\" 2>/dev/null", e2e::program(c.program), c.input}, &status);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(out, c.out);
  }
}

// --sums=FILE: the same dialogue, status and standard error as without it,
// and the loop's partial sums in FILE, the last one the sum the line shows;
// a file that cannot be opened or written is an error, told with its name.
TEST(SeriesFiles, PartialSumsFileBesideTheSameDialogue) {
  Scratch scratch;
  struct Case {
    const char* program;
    const char* input;
    std::size_t rows;
    const char* last;  // the last row's pass, and its sum as the line shows it
    const char* shown;
  };
  const Case cases[] = {
      {"pisum", "2\n0.001\n", 12, "12", "3.185050"},
      {"pisum", "0.000001\n", 354, "354", "3.143007"},
      // Every pass to 1024, 128 in each doubling after, and the last pass.
      {"harmsum", "0.000001\n", 1024 + 9 * 128 + (1000001 - 524288) / 4096 + 1, "1000001", "14.357359"},
      // The same, the last pass to change the sum (2097151) among them.
      {"harmsum", "0.00000006\n", 1024 + 13 * 128 + (16666669 - 8388608) / 65536 + 2, "16666669", "15.403683"},
  };
  for (const Case& c : cases) {
    const std::string file = scratch.write_file(std::string(c.program) + c.last, "old contents\n");
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--sums=" + file}, {"--sums", file}, {"--su=" + file}}) {
      SCOPED_TRACE(std::string(c.program) + " " + args[0] + " <<< " + e2e::quote(c.input));
      const e2e::Result plain = e2e::run_piped(e2e::program(c.program), c.input);
      const e2e::Result r = e2e::run_piped(e2e::program(c.program), c.input, args);
      EXPECT_EQ(r.status, plain.status);
      EXPECT_EQ(r.out, plain.out);
      EXPECT_EQ(r.err, plain.err);

      std::ifstream in(file, std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(text.rfind("pass\tsum\n1\t1\n", 0), 0u) << text.substr(0, 40);
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<std::ptrdiff_t>(c.rows + 1));
      ASSERT_GE(text.size(), 2u);
      ASSERT_EQ(text.back(), '\n');
      const std::string last = text.substr(text.rfind('\n', text.size() - 2) + 1);
      const std::size_t tab = last.find('\t');
      EXPECT_EQ(last.substr(0, tab), c.last);
      float sum = std::strtof(last.c_str() + tab + 1, nullptr);
      if (std::string(c.program) == "pisum") sum *= 4;  // exact
      char shown[32];
      std::snprintf(shown, sizeof shown, "%.6f", static_cast<double>(sum));
      EXPECT_EQ(shown, std::string(c.shown));
      EXPECT_NE(plain.out.find(std::string("Suma ") + c.shown + " z"), std::string::npos) << plain.out;
    }
  }

  struct Failure {
    std::vector<std::string> args;
    int status;
    bool dialogue;  // whether the program ran
    std::string err;
  };
  const std::string missing = scratch.write_file("x", "") + "/under/a/file";
  const Failure failures[] = {
      {{"--sums=" + missing}, 1, false, ": " + missing + ": Not a directory\n"},
      {{"--sums=/dev/full"}, 1, true, ": /dev/full: No space left on device\n"},
      {{"--sums"}, 2, false, ": option '--sums' requires an argument\nTry '$0 --help' for more information.\n"},
      {{"--sums="}, 2, false, ": option '--sums' requires a file name\nTry '$0 --help' for more information.\n"},
  };
  for (const char* program : {"pisum", "harmsum"}) {
    for (const Failure& f : failures) {
      SCOPED_TRACE(std::string(program) + " " + f.args[0]);
      const e2e::Result r = e2e::run_piped(e2e::program(program), "0.5\n", f.args);
      EXPECT_EQ(r.status, f.status);
      std::string err = program + f.err;
      if (const std::size_t at = err.find("$0"); at != std::string::npos) err.replace(at, 2, program);
      EXPECT_EQ(r.err, err);
      EXPECT_EQ(r.out.empty(), !f.dialogue) << r.out;
    }
  }
  // The integer programs take no such option.
  for (const char* program : {"notecombo", "startri"}) {
    const std::string file = scratch.write_file(std::string("none_") + program, "") + ".tsv";
    const e2e::Result r = e2e::run_piped(e2e::program(program), "3\n\n", {"--sums=" + file});
    EXPECT_EQ(r.status, 2) << program;
    EXPECT_EQ(r.err.rfind(std::string(program) + ": unrecognized option '--sums=", 0), 0u) << r.err;
    EXPECT_FALSE(std::filesystem::exists(file)) << program;
  }
}

// Standard output into a pipe nobody reads any more: the program ends by
// SIGPIPE at its first write, as a member of a pipeline does.
TEST(SeriesFiles, StandardOutputIntoAClosedPipe) {
  Scratch scratch;
  const std::string input = scratch.write_file("closed", "0.001\n");
  for (const char* name : {"pisum", "harmsum"}) {
    SCOPED_TRACE(name);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);  // before the fork: the program never holds the reading end
    const std::string path = e2e::program(name);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      setsid();
      const int in = open(input.c_str(), O_RDONLY);
      dup2(in, 0);
      dup2(fds[1], 1);
      signal(SIGPIPE, SIG_DFL);
      execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    int ws = 0;
    ASSERT_EQ(waitpid(pid, &ws, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(ws) && WTERMSIG(ws) == SIGPIPE) << "wait status " << ws;
  }
}

// ---- In a terminal ----

std::string read_file(const std::string& path) {
  std::ifstream f(path);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

std::string read_text(const std::string& path) {
  std::string text = read_file(path);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// A pane of 80x25 running `program` under a shell that first fills the
// screen, keeps the terminal settings before and after and the exit status,
// and then reads one line from the terminal and shows it: whatever the program
// left unread in the terminal's input would turn up at the start of that line.
struct Wiring {
  std::string input_from;  // a shell command piped into the program, if any
  bool output_to_file;     // standard output to the file "out" of the pane's directory
};

class SeriesPane {
 public:
  explicit SeriesPane(const std::string& program, const Wiring& wiring = {"", false}) {
    const std::string input = wiring.input_from.empty() ? "" : wiring.input_from + " | ";
    const std::string output = wiring.output_to_file ? "> " + e2e::quote(tmux.directory() + "/out") : "";
    tmux.start_wrapped_command(input + tmux.program_command(e2e::program(program)) + " " + output,
                               {"i=0; while [ $i -lt 30 ]; do echo \"filler line $i\"; i=$((i+1)); done;",
                                "printf 'next> '; IFS= read -r line; printf 'got %s [%s]\\n' \"${#line}\" \"$line\";"});
  }

  std::string file(const std::string& name) { return read_text(tmux.directory() + "/" + name); }
  bool ended() { return !file("status").empty(); }

  // The screen is blank apart from the lines given, from the top.
  void expect_screen(const std::vector<std::string>& lines) {
    const std::vector<std::string> screen = tmux.screen();
    ASSERT_EQ(screen.size(), 25u);
    for (std::size_t y = 0; y < screen.size(); ++y)
      EXPECT_EQ(screen[y], y < lines.size() ? lines[y] : "") << "line " << y;
  }

  // The program holds the terminal raw, i.e. it waits for a key, and has
  // not ended.
  void expect_waiting_for_a_key() {
    ASSERT_TRUE(tmux.wait_until([&] { return tmux.terminal_is_raw() || ended(); }));
    EXPECT_FALSE(ended()) << "the program must wait for a key";
  }

  // Types an answer at the prompt and waits for the result line below it.
  void answer(const std::string& typed, const std::string& result) {
    ASSERT_TRUE(tmux.wait_until([&] { return tmux.line(0) == "Podaj dokladnosc:"; }));
    tmux.keys(typed);
    tmux.key("Enter");
    ASSERT_TRUE(tmux.wait_for_text(result));
  }

  // The program has ended, with status 0 and the terminal as it found it.
  void expect_clean_end() {
    ASSERT_TRUE(tmux.wait_exit());
    EXPECT_EQ(file("status"), "0");
    EXPECT_FALSE(file("before").empty());
    EXPECT_EQ(file("before"), file("after"));
  }

  // The shell then reads one line; typed "ok", it must be just that.
  void expect_nothing_left_in_input() {
    ASSERT_TRUE(tmux.wait_for_text("next>"));
    tmux.keys("ok");
    tmux.key("Enter");
    ASSERT_TRUE(tmux.wait_for_text("got "));
    EXPECT_TRUE(tmux.wait_for_text("got 2 [ok]")) << testing::PrintToString(tmux.screen());
  }

  e2e::Tmux tmux{80, 25};
};

TEST(SeriesTerminal, PisumClearsAsksAgainWritesBelowTheAnswerAndWaitsForAKey) {
  SeriesPane pane("pisum");
  ASSERT_TRUE(pane.tmux.wait_until(
      [&] { return pane.tmux.line(0) == "Podaj dokladnosc:" && pane.tmux.cursor() == std::make_pair(18, 0); }));
  pane.expect_screen({"Podaj dokladnosc:"});

  pane.tmux.keys("abc");
  pane.tmux.key("Enter");
  ASSERT_TRUE(pane.tmux.wait_until([&] { return pane.tmux.line(1) == "Podaj dokladnosc:"; }));
  pane.tmux.keys("0.001");
  pane.tmux.key("Enter");
  const std::string result = "Suma 3.185050 z dokladnoscia 0.001000";
  ASSERT_TRUE(pane.tmux.wait_until([&] {
    return pane.tmux.line(2) == result && pane.tmux.cursor() == std::make_pair(static_cast<int>(result.size()), 2);
  })) << "no line end after the result";
  pane.expect_screen({"Podaj dokladnosc: abc", "Podaj dokladnosc: 0.001", result});

  pane.expect_waiting_for_a_key();
  pane.tmux.key("Up");
  pane.expect_clean_end();
  // The shell's prompt on a line of its own, below the result line.
  ASSERT_TRUE(pane.tmux.wait_for_text("next>"));
  pane.expect_screen({"Podaj dokladnosc: abc", "Podaj dokladnosc: 0.001", result, "next>"});
  pane.expect_nothing_left_in_input();
}

// Keys that end the final wait: keys that send escape sequences (the whole
// sequence is consumed), a lone Esc, and the interrupt key, which is an
// ordinary key here.
TEST(SeriesTerminal, AnyKeyEndsTheWaitWithStatusZeroAndNothingLeftBehind) {
  struct Case {
    const char* program;
    const char* typed;
    const char* key;
    const char* result;
  };
  const Case cases[] = {
      {"harmsum", "0", "C-c", "Suma 15.403683 z dokladnoscia 0.000000"},
      {"pisum", "1", "F1", "Suma 4.000000 z dokladnoscia 1.000000"},
      {"harmsum", "0.5", "PageDown", "Suma 1.833333 z dokladnoscia 0.500000"},
      {"pisum", "0.1", "Escape", "Suma 3.466667 z dokladnoscia 0.100000"},
      {"harmsum", "1", "F12", "Suma 1.500000 z dokladnoscia 1.000000"},
      {"pisum", "0.5", "x", "Suma 4.000000 z dokladnoscia 0.500000"},
      // The quit and suspend keys raise no signal here: they are the keys 28
      // and 26.
      {"pisum", "0.01", "C-\\", "Suma 3.283739 z dokladnoscia 0.010000"},
      {"harmsum", "0.1", "C-z", "Suma 3.019877 z dokladnoscia 0.100000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.key);
    SeriesPane pane(c.program);
    pane.answer(c.typed, c.result);
    EXPECT_EQ(pane.tmux.line(1), c.result);
    pane.expect_waiting_for_a_key();
    pane.tmux.key(c.key);
    pane.expect_clean_end();
    pane.expect_nothing_left_in_input();
  }
}

// A key typed while harmsum still sums (16,777,216 terms for this accuracy)
// is the key of the final wait: the program ends without another one, and no
// byte of the key's escape sequence is left over.
TEST(SeriesTerminal, KeyTypedAheadEndsTheWaitAtOnce) {
  SeriesPane pane("harmsum");
  ASSERT_TRUE(pane.tmux.wait_until([&] { return pane.tmux.line(0) == "Podaj dokladnosc:"; }));
  pane.tmux.keys("0.00000005960465");
  pane.tmux.key("Enter");
  // Once the line is read (echoed with its line end, and nothing unread), not
  // before: a key typed into the line input would be echoed.
  ASSERT_TRUE(pane.tmux.wait_until([&] {
    return pane.tmux.line(0) == "Podaj dokladnosc: 0.00000005960465" && pane.tmux.cursor().second == 1 &&
           pane.tmux.unread_input() == 0;
  }));
  pane.tmux.key("Up");
  pane.expect_clean_end();
  EXPECT_TRUE(pane.tmux.wait_for_text("Suma 15.403683 z dokladnoscia 0.000000"));
  pane.expect_nothing_left_in_input();
}

// Standard input from a pipe, with a terminal present: the answer and the
// key come from the pipe, the terminal is still cleared but never read.
TEST(SeriesTerminal, PipedInputGivesTheKeyEvenWhenATerminalIsThere) {
  // The shell's prompt on a line of its own.
  for (const char* input : {"printf '0.5\\nk'", "printf '0.5\\n'" /* no key: at once */}) {
    SCOPED_TRACE(input);
    SeriesPane pane("pisum", {.input_from = input, .output_to_file = false});
    pane.expect_clean_end();
    ASSERT_TRUE(pane.tmux.wait_for_text("next>"));
    pane.expect_screen({"Podaj dokladnosc: Suma 4.000000 z dokladnoscia 0.500000", "next>"});
    pane.expect_nothing_left_in_input();
  }
}

// Standard output to a file: the terminal is still cleared and still gives
// the key; the prompt and the result go to the file only.
TEST(SeriesTerminal, RedirectedOutputStillClearsTheScreenAndWaitsForAKey) {
  SeriesPane pane("harmsum", {.input_from = "", .output_to_file = true});
  // The dialogue is shown on the terminal as usual.
  ASSERT_TRUE(pane.tmux.wait_until([&] { return pane.tmux.line(0) == "Podaj dokladnosc:"; }));
  pane.expect_screen({"Podaj dokladnosc:"});
  pane.tmux.keys("0.25");
  pane.tmux.key("Enter");
  const std::string result = "Suma 2.283334 z dokladnoscia 0.250000";
  ASSERT_TRUE(pane.tmux.wait_for_text(result));
  pane.expect_screen({"Podaj dokladnosc: 0.25", result});
  pane.expect_waiting_for_a_key();
  pane.tmux.key("Down");
  pane.expect_clean_end();
  ASSERT_TRUE(pane.tmux.wait_for_text("next>"));
  pane.expect_screen({"Podaj dokladnosc: 0.25", result, "next>"});
  // The file has the program's bytes alone: no line end after the result.
  EXPECT_EQ(read_file(pane.tmux.directory() + "/out"), prompt + result);
  pane.expect_nothing_left_in_input();
}

// Neither standard input nor standard output a terminal, as in a pipeline or
// a batch job started from an interactive shell: the program leaves the
// user's terminal alone, the shell's lines before it still on the screen.
TEST(SeriesTerminal, NeitherStreamATerminalLeavesTheTerminalAlone) {
  struct Case {
    const char* program;
    const char* result;
  };
  const Case cases[] = {
      {"pisum", "Suma 3.185050 z dokladnoscia 0.001000"},
      {"harmsum", "Suma 7.486477 z dokladnoscia 0.001000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    SeriesPane pane(c.program, {.input_from = "printf '0.001\\n'", .output_to_file = true});
    pane.expect_clean_end();
    ASSERT_TRUE(pane.tmux.wait_for_text("next>"));
    std::vector<std::string> shell_lines;
    for (int i = 6; i < 30; ++i) shell_lines.push_back("filler line " + std::to_string(i));
    shell_lines.emplace_back("next>");
    pane.expect_screen(shell_lines);
    EXPECT_EQ(read_file(pane.tmux.directory() + "/out"), prompt + c.result);
    pane.expect_nothing_left_in_input();
  }
}

// Ended by a signal during the raw key wait, the program still gives the
// terminal its settings back.
TEST(SeriesTerminal, TerminalSettingsComeBackWhenEndedDuringTheKeyWait) {
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(sig);
    SeriesPane pane("harmsum");
    pane.answer("0.5", "Suma 1.833333 z dokladnoscia 0.500000");
    pane.expect_waiting_for_a_key();
    pane.tmux.signal_program(sig);
    ASSERT_TRUE(pane.tmux.wait_exit());
    EXPECT_EQ(pane.file("status"), std::to_string(128 + sig));
    EXPECT_EQ(pane.file("before"), pane.file("after"));
  }
}

// The interrupt key while the accuracy is asked for ends the program as the
// system ends programs on it; the terminal is left as it was.
TEST(SeriesTerminal, InterruptKeyDuringTheDialogueEndsTheProgram) {
  SeriesPane pane("pisum");
  ASSERT_TRUE(pane.tmux.wait_until([&] { return pane.tmux.line(0) == "Podaj dokladnosc:"; }));
  pane.tmux.keys("0.0");
  pane.tmux.key("C-c");
  ASSERT_TRUE(pane.tmux.wait_exit());
  EXPECT_EQ(pane.file("status"), "130");
  EXPECT_EQ(pane.file("before"), pane.file("after"));
}

}  // namespace

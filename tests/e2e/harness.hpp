// End-to-end harness: runs the built programs for real, either through pipes
// or inside a tmux pane, which is a real terminal emulator whose screen and
// cursor can be read back.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;

// Absolute path of a built program: "pisum", "harmsum", "notecombo", "startri".
std::string program(std::string_view name);

struct Result {
  std::string out;         // standard output
  std::string err;         // standard error
  int status = -1;         // exit status, when it exited
  int signal = 0;          // the signal that ended it, when one did
  bool timed_out = false;  // killed after the timeout
};

// Runs a program with `input` as its whole standard input (a pipe, closed
// after the input), standard output and error captured, in a session of its
// own so that it has no controlling terminal.
Result run_piped(const std::string& path, std::string_view input, const std::vector<std::string>& args = {},
                 std::chrono::milliseconds timeout = 120s);

// How run_on_pty() runs a program.
struct PtyOptions {
  // Environment changes in the child: "NAME=value" sets, "NAME" alone unsets.
  // Applied in order.
  std::vector<std::string> env;
  // Standard input: the terminal, on which each of `typed` is typed in turn;
  // or, with `piped_input`, a pipe holding `piped` (closed after it).
  std::vector<std::string> typed;
  bool piped_input = false;
  std::string piped;
  // Whether each of `typed` waits until the program has the terminal in raw
  // mode (the integer programs read keys), or goes as soon as it can (the
  // series programs' line input reads it as it comes).
  bool wait_for_raw = true;
  std::chrono::milliseconds timeout = 60s;
};

// Runs a program on a pseudo-terminal of its own (its controlling terminal,
// on standard output and error, and on standard input unless piped). Output
// processing is off, so `out` holds the program's bytes unchanged; `err` stays
// empty, the terminal having both.
Result run_on_pty(const std::string& path, const PtyOptions& options);

// Runs argv (argv[0] looked up in PATH) and returns what it wrote on standard
// output; `status` receives the exit status.
std::string run_command(const std::vector<std::string>& argv, int* status = nullptr);

// The text of /proc/PID/NAME, or "" once the process is gone (or the file
// cannot be read): a process may end at any moment, which is no error.
std::string proc_file(long pid, std::string_view name);

// The state letter of a process ('S' asleep, 'T' stopped, ...), 0 once it
// is gone.
char process_state(long pid);
// Asleep in a write: a write that waits for its reader (a terminal that has
// stopped reading).
bool blocked_in_write(long pid);

// Shell-quotes one word.
std::string quote(std::string_view word);

// A private tmux server with one pane of the given size. The pane stays when
// its command ends, so the exit status and the last screen can be read.
class Tmux {
 public:
  // `history_limit`: how many lines the pane's scrollback keeps (tmux's
  // own default, 2000, for 0).
  explicit Tmux(int columns = 80, int lines = 25, int history_limit = 0);
  ~Tmux();
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // Starts a shell command in the pane (through /bin/sh, with a UTF-8 locale).
  void start(const std::string& shell_command);

  // Starts `program` wrapped so that the terminal's settings are saved before
  // and after it and its exit status is kept: see stty_before(), stty_after(),
  // wrapped_status(). `args_and_redirections` is appended to the command as is.
  // The program is started through program_command(), so program_pid() knows it.
  void start_wrapped(const std::string& program, const std::string& args_and_redirections = "");

  // The same wrapping around a shell command given as is (a pipeline into the
  // program, say), with shell commands to run before the settings are saved
  // (`prelude`) and after the status is kept (`postlude`, e.g. reading what the
  // program left unread in the terminal's input).
  struct Wrap {
    std::string prelude;
    std::string postlude;
  };
  void start_wrapped_command(const std::string& command, const Wrap& wrap);

  // Shell words that run `program` (arguments and redirections may follow) so
  // that it leaves its process id where program_pid() finds it; for a command
  // given to start_wrapped_command.
  std::string program_command(const std::string& program);
  // That process id while the program runs (-1 before it starts and after it ends).
  long program_pid();

  // The window takes a new size, as when the user resizes the terminal.
  void resize(int columns, int lines);
  // The pane's scrollback and screen, the scrollback's lines first
  // (capture-pane -S -), trailing blanks removed.
  std::vector<std::string> everything();
  // A format of tmux's for the pane (display-message -p), e.g. "#{keypad_flag}".
  std::string format(std::string_view f);

  void keys(std::string_view literal);  // typed text, sent literally
  void key(std::string_view name);      // a named key: "Enter", "Up", "F1", "C-c", "Escape", "BSpace"

  std::vector<std::string> screen();       // every line of the pane, trailing blanks removed
  std::string line(int y);                 // one line, 0 = top
  std::pair<int, int> cursor();            // (column, line), 0-based
  bool shows_text(std::string_view text);  // some line holds `text`

  // Polls `condition` until it holds or the timeout passes. The timeouts only
  // bound a failing test: a loaded machine may take many seconds for a step.
  bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 60s);
  bool wait_for_text(std::string_view text, std::chrono::milliseconds timeout = 60s);

  bool dead();  // the pane's command has ended
  // Until the pane's command has ended, or the program started by the wrapper
  // has ended and the pane shows all it wrote.
  bool wait_exit(std::chrono::milliseconds timeout = 60s);
  int exit_status();  // of the pane's command, once dead

  // With start_wrapped: the program's exit status (-1 until it has ended), and the
  // `stty -g` settings seen before and after it. The status may come before
  // the pane shows the program's last output: wait_exit() waits for both.
  int wrapped_status();
  std::string stty_before();
  std::string stty_after();
  // Sends a signal to the program started through program_command(); without
  // one, to the processes running in the pane other than its shell (or to the
  // pane's process itself, for a program started by start with "exec").
  void signal_program(int signal);
  // The state letter of the program started through program_command(), as
  // /proc shows it ('S' asleep, 'T' stopped, ...), or 0 when there is none.
  char program_state();

  // The pane's terminal settings as `stty -g` prints them, read from outside.
  std::string stty_now();
  // True while a program in the pane holds its terminal in raw mode (no
  // line input): the sign that it is waiting for a key, not a line.
  bool terminal_is_raw();
  // How many bytes typed into the pane the program has not read yet (for line
  // input, in complete lines), or -1 if that cannot be told.
  int unread_input();

  const std::string& directory() const { return dir_; }  // private scratch directory

 private:
  std::string tmux(const std::vector<std::string>& args, int* status = nullptr);
  std::string read_file(const std::string& name);
  long pane_pid();
  std::string pane_tty();
  std::string title();
  std::string dir_;
  std::string socket_;
  std::string tty_;
  int columns_;
  int lines_;
  int history_limit_;
};

}  // namespace e2e

// Signals sent to the built programs while they hold a terminal. Each program
// runs on a pseudo-terminal of its own, as the leader of its own session (so
// no shell does job control for it, as for the command of a tmux window or of
// `ssh -t`), and the test reads the terminal's settings through a descriptor
// of its own: whatever ends the program, they must be back as they were.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.hpp"

namespace {

using namespace std::chrono_literals;

// The settings that matter, readable when two of them differ.
std::string describe(const struct termios& t) {
  char text[96];
  std::snprintf(text, sizeof text, "iflag %o oflag %o cflag %o lflag %o", static_cast<unsigned>(t.c_iflag),
                static_cast<unsigned>(t.c_oflag), static_cast<unsigned>(t.c_cflag), static_cast<unsigned>(t.c_lflag));
  std::string s = text;
  s += " cc";
  for (cc_t c : t.c_cc) s += ' ' + std::to_string(c);
  return s;
}

bool is_raw(const struct termios& t) { return (t.c_lflag & ICANON) == 0; }

// How a run ended.
struct End {
  bool ended = false;      // false: still running at the deadline (then killed)
  int status = -1;         // the exit status, when it exited
  int signal = 0;          // the signal that ended it, when one did
  double cpu_seconds = 0;  // the processor time it took, user and system
};

struct Setup {
  int ignored = 0;  // a signal the program finds ignored when it starts
  // The program runs in a process group of its own, in the foreground,
  // under a parent in the same session, as a job-control shell runs it: then
  // the suspend key really stops it.
  bool job_control = false;
  // LeakSanitizer stops the program's threads with ptrace at exit; continue
  // signals still arriving then can hold it up for good.
  bool leak_check = true;
  // Under job control: the job runs in the background, the terminal the
  // shell's, started with SIGTTIN and SIGTTOU ignored, so that reading the
  // terminal fails and setting it does not stop the job.
  bool background = false;
  // The most descriptors the program may have open (ulimit -n), 0: as ever.
  int descriptor_limit = 0;
  // A descriptor this high, above the limit on open files, that the program
  // inherits: the write end of a pipe whose read end the test keeps
  // (PtyProgram::high_reader), 0: none.
  int high_descriptor = 0;
};

// Set in the job-control "shell" below by its SIGUSR1 and SIGUSR2.
volatile std::sig_atomic_t shell_fg_requested = 0;
volatile std::sig_atomic_t shell_hangup_requested = 0;

// A built program on a fresh pseudo-terminal of 80x25, its controlling
// terminal. A thread collects everything it writes, unless the test stops the
// terminal's output.
class PtyProgram {
 public:
  explicit PtyProgram(std::string_view name, Setup setup = {}) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
      ADD_FAILURE() << "no pseudo-terminal";
      return;
    }
    const std::string slave = ptsname(master_);
    terminal_ = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    struct winsize ws {};
    ws.ws_col = 80;
    ws.ws_row = 25;
    ioctl(terminal_, TIOCSWINSZ, &ws);
    tcgetattr(terminal_, &initial_);

    // Everything the children need, made before fork: after it only
    // async-signal-safe calls.
    const std::string path = e2e::program(name);
    const char* argv[] = {path.c_str(), nullptr};
    std::vector<std::string> environment = {"LANG=C.UTF-8", "LC_ALL=C.UTF-8", "TERM=screen", "PATH=/usr/bin:/bin"};
    for (const char* variable : {"UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
      if (const char* value = std::getenv(variable)) environment.push_back(std::string(variable) + "=" + value);
    }
    const char* asan_options = std::getenv("ASAN_OPTIONS");
    std::string asan = std::string("ASAN_OPTIONS=") + (asan_options ? asan_options : "");
    if (!setup.leak_check) asan += std::string(asan_options && *asan_options ? ":" : "") + "detect_leaks=0";
    environment.push_back(asan);
    std::vector<const char*> envp;
    for (const std::string& e : environment) envp.push_back(e.c_str());
    envp.push_back(nullptr);
    int high_pipe[2] = {-1, -1};
    if (setup.high_descriptor > 0 && pipe2(high_pipe, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe";
      return;
    }
    int pid_pipe[2];
    if (pipe2(pid_pipe, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe";
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      int fd = ::open(slave.c_str(), O_RDWR);  // becomes the controlling terminal
      for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      struct rlimit no_core = {0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      pid_t program = setup.job_control ? fork() : 0;
      if (program > 0) {
        // The "shell": hands the terminal to the job, reports the job's
        // process id, takes the terminal back while the job is stopped and
        // hands it over again on SIGUSR1 (its "fg"), and ends as the job
        // ends. Like a shell it ignores SIGTTOU, which it gets when the job
        // has taken the terminal first. Like bash, it follows the job's
        // stops and continues (also from outside: kill -CONT) as it reaps
        // them, and its fg continues only a job it knows stopped; one
        // running in the background just gets the terminal.
        signal(SIGTTOU, SIG_IGN);
        signal(SIGUSR1, [](int) { shell_fg_requested = 1; });
        signal(SIGUSR2, [](int) { shell_hangup_requested = 1; });
        setpgid(program, program);
        if (!setup.background) tcsetpgrp(fd, program);
        ssize_t reported = ::write(pid_pipe[1], &program, sizeof program);
        static_cast<void>(reported);
        int status = 0;
        bool job_stopped = false;
        const struct timespec tick = {0, 1000000};
        while (true) {
          // The request first, then what the job did: a stop the test saw
          // before it asked is known by the time the request is served.
          const bool fg = shell_fg_requested != 0;
          shell_fg_requested = 0;
          bool ended = false;
          while (!ended && waitpid(program, &status, WUNTRACED | WCONTINUED | WNOHANG) == program) {
            if (WIFSTOPPED(status)) {
              job_stopped = true;
              tcsetpgrp(fd, getpgrp());
            } else if (WIFCONTINUED(status)) {
              job_stopped = false;
            } else {
              ended = true;
            }
          }
          if (ended) break;
          if (fg) {
            tcsetpgrp(fd, program);
            if (job_stopped) kill(-program, SIGCONT);
            job_stopped = false;
          }
          if (shell_hangup_requested) {
            // A shell that hangs up, as bash does: the terminal back first,
            // then the hang-up to its jobs.
            shell_hangup_requested = 0;
            tcsetpgrp(fd, getpgrp());
            kill(-program, SIGHUP);
          }
          nanosleep(&tick, nullptr);
        }
        if (WIFSIGNALED(status)) kill(getpid(), WTERMSIG(status));
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
      }
      if (setup.job_control && setup.background) {
        setpgid(0, 0);
        signal(SIGTTIN, SIG_IGN);
        signal(SIGTTOU, SIG_IGN);
      } else if (setup.job_control) {
        // In the foreground before the program runs, whichever of the two
        // gets there first: a program in a background group that sets the
        // terminal's modes is stopped, and nothing would continue it.
        setpgid(0, 0);
        signal(SIGTTOU, SIG_IGN);
        tcsetpgrp(fd, getpid());
        signal(SIGTTOU, SIG_DFL);
      }
      dup2(fd, 0);
      dup2(fd, 1);
      dup2(fd, 2);
      if (fd > 2) ::close(fd);
      if (setup.ignored) signal(setup.ignored, SIG_IGN);
      if (setup.high_descriptor > 0) {
        // Opened under a higher limit, which is then put back: the
        // descriptor stays open, above the usual limit.
        struct rlimit limit {};
        getrlimit(RLIMIT_NOFILE, &limit);
        const struct rlimit high = {static_cast<rlim_t>(setup.high_descriptor + 1), limit.rlim_max};
        if (setrlimit(RLIMIT_NOFILE, &high) != 0 || dup2(high_pipe[1], setup.high_descriptor) < 0) _exit(126);
        setrlimit(RLIMIT_NOFILE, &limit);
      }
      if (setup.descriptor_limit > 0) {
        // Only the standard three open, whatever the test runner left open.
        for (int d = 3; d < 1024; ++d) ::close(d);
        struct rlimit limit = {static_cast<rlim_t>(setup.descriptor_limit),
                               static_cast<rlim_t>(setup.descriptor_limit)};
        setrlimit(RLIMIT_NOFILE, &limit);
      }
      execve(argv[0], const_cast<char* const*>(argv), const_cast<char* const*>(envp.data()));
      _exit(127);
    }
    ::close(pid_pipe[1]);
    if (high_pipe[1] >= 0) ::close(high_pipe[1]);
    high_reader_ = high_pipe[0];
    program_ = pid_;
    if (setup.job_control && ::read(pid_pipe[0], &program_, sizeof program_) != sizeof program_) {
      ADD_FAILURE() << "no job";
    }
    ::close(pid_pipe[0]);
    reader_ = std::thread([this] { collect(); });
  }

  ~PtyProgram() {
    if (pid_ > 0 && !reaped_) {
      kill(program_, SIGKILL);
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (terminal_ >= 0) ::close(terminal_);
    if (master_ >= 0) ::close(master_);
    if (high_reader_ >= 0) ::close(high_reader_);
  }

  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  pid_t pid() const { return program_; }

  // The program's state letter from /proc ('S' asleep, 'T' stopped), 0 once gone.
  char state() const {
    const std::string all = e2e::proc_file(program_, "stat");
    const std::size_t close = all.rfind(')');
    return close != std::string::npos && close + 2 < all.size() ? all[close + 2] : '\0';
  }
  // Stopped by a stop signal.
  bool stopped() const { return state() == 'T'; }
  bool wait_stopped() {
    return wait([&] { return stopped(); }, 60s);
  }
  int terminal() const { return terminal_; }        // the test's own descriptor on it
  int high_reader() const { return high_reader_; }  // see Setup::high_descriptor
  const struct termios& initial() const { return initial_; }
  struct termios settings() const {
    struct termios t {};
    tcgetattr(terminal_, &t);
    return t;
  }

  // The terminal's reader stops reading, as a stalled connection or a frozen
  // emulator does: once its buffers are full, the program's writes wait.
  void pause_reading() { paused_ = true; }
  void resume_reading() { paused_ = false; }
  template <class Condition>
  bool wait_until(Condition condition, std::chrono::milliseconds timeout) {
    return wait(condition, timeout);
  }

  // What the program has written so far.
  std::string output() {
    std::lock_guard<std::mutex> lock(mutex_);
    return output_;
  }

  // Waits until `text` stands in the output at or after byte `from`.
  bool wait_output(std::string_view text, std::size_t from = 0, std::chrono::milliseconds timeout = 60s) {
    std::unique_lock<std::mutex> lock(mutex_);
    return arrived_.wait_for(lock, timeout,
                             [&] { return output_.size() > from && output_.find(text, from) != std::string::npos; });
  }

  // Waits until output() holds everything the program has written so far.
  bool wait_output_taken() {
    return wait(
        [&] {
          std::lock_guard<std::mutex> lock(mutex_);
          int unread = -1;
          return ioctl(master_, FIONREAD, &unread) == 0 && unread == 0;
        },
        60s);
  }

  // Waits until the terminal is in raw mode, i.e. the program reads keys.
  bool wait_raw(std::chrono::milliseconds timeout = 60s) {
    return wait([&] { return is_raw(settings()); }, timeout);
  }

  void type(std::string_view bytes) {
    if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) ADD_FAILURE() << "typing";
  }

  void send(int sig) { kill(program_, sig); }
  // Under job control: the shell's "fg", the job back in the foreground and
  // continued.
  void foreground() { kill(pid_, SIGUSR1); }
  // Under job control: the shell hangs up, taking the terminal back first.
  void shell_hangs_up() { kill(pid_, SIGUSR2); }
  // Under job control: the terminal is the shell's.
  bool shell_has_terminal() const {
    std::istringstream f(e2e::proc_file(program_, "stat"));
    std::string field;
    std::getline(f, field, ')');
    long tpgid = 0;
    for (int i = 0; i < 5 && f >> field; ++i) {  // state, parent, group, session, terminal
    }
    return static_cast<bool>(f >> tpgid) && tpgid == pid_;
  }
  bool wait_shell_has_terminal() {
    return wait([&] { return shell_has_terminal(); }, 60s);
  }

  // How often the program has gone to sleep so far, and whether it sleeps now
  // with every byte typed read, i.e. waits for a key.
  long sleeps() const {
    std::istringstream f(e2e::proc_file(program_, "status"));
    std::string field;
    while (f >> field) {
      long value;
      if (field == "voluntary_ctxt_switches:" && f >> value) return value;
    }
    return -1;
  }
  bool polling() const {
    int unread = -1;
    return state() == 'S' && ioctl(terminal_, FIONREAD, &unread) == 0 && unread == 0;
  }
  // Waits until the program sleeps in poll() again after `before` sleeps:
  // whatever a signal made it do is done.
  bool wait_asleep_after(long before, std::chrono::milliseconds timeout = 60s) {
    return wait([&] { return polling() && sleeps() > before; }, timeout);
  }
  // Blocked in write(): its output does not go.
  bool writing() const {
    std::istringstream f(e2e::proc_file(program_, "syscall"));
    std::string number;
    f >> number;
    return number == std::to_string(SYS_write);
  }
  bool wait_writing() {
    return wait([&] { return writing(); }, 60s);
  }

  // Waits until it sleeps in poll() and returns the count of sleeps then.
  long wait_asleep() {
    wait([&] { return polling(); }, 60s);
    return sleeps();
  }
  // Types a key and waits until the program has read it and waits again.
  bool key_taken(std::string_view bytes) {
    const long before = wait_asleep();
    type(bytes);
    return wait_asleep_after(before);
  }

  // Waits until the program has ended, without collecting it: its process id
  // stays its own meanwhile.
  bool wait_ended_uncollected(std::chrono::milliseconds timeout = 60s) {
    return wait(
        [&] {
          siginfo_t info{};
          return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_;
        },
        timeout);
  }

  End wait_end(std::chrono::milliseconds timeout = 60s) {
    End end;
    int ws = 0;
    struct rusage usage {};
    const auto cpu = [&] {
      return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
             static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    if (!wait([&] { return wait4(pid_, &ws, WNOHANG, &usage) == pid_; }, timeout)) {
      kill(pid_, SIGKILL);
      wait4(pid_, nullptr, 0, &usage);
      reaped_ = true;
      end.cpu_seconds = cpu();
      return end;
    }
    reaped_ = true;
    end.cpu_seconds = cpu();
    end.ended = true;
    if (WIFEXITED(ws)) end.status = WEXITSTATUS(ws);
    if (WIFSIGNALED(ws)) end.signal = WTERMSIG(ws);
    return end;
  }

 private:
  template <class Condition>
  static bool wait(Condition condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(2ms);
    }
    return true;
  }

  void collect() {
    char buffer[65536];
    while (!stop_) {
      if (paused_) {
        std::this_thread::sleep_for(2ms);
        continue;
      }
      struct pollfd p = {master_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      std::lock_guard<std::mutex> lock(mutex_);  // read and kept at once, for wait_output_taken
      ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) continue;
      output_.append(buffer, static_cast<std::size_t>(n));
      arrived_.notify_all();
    }
  }

  int master_ = -1;
  int terminal_ = -1;
  int high_reader_ = -1;
  struct termios initial_ {};
  pid_t pid_ = -1;      // the child the test waits for
  pid_t program_ = -1;  // the program: the same, or the job under it
  bool reaped_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<bool> paused_{false};
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::string output_;
};

// Where a program holds the terminal raw: what to type to get there and what
// it shows once it is there.
struct Place {
  const char* name;
  const char* program;
  const char* typed;
  const char* shown;
};
const Place pisum_key_wait = {"pisum's key wait", "pisum", "0.5\n", "Suma 4.000000"};
const Place startri_line_input = {"startri's line input", "startri", "", "trojkata:"};

void reach(PtyProgram& p, const Place& place) {
  ASSERT_TRUE(p.wait_output(place.program == std::string("pisum") ? "dokladnosc: " : place.shown));
  p.type(place.typed);
  ASSERT_TRUE(p.wait_output(place.shown));
  ASSERT_TRUE(p.wait_raw());
}

// ---- Every signal whose default action ends the program ----

// Each one restores the terminal and then ends the program by that same
// signal, at a key wait of the series programs (raw for that wait only) and
// at the line input of the integer programs (raw for the whole run).
TEST(SignalsThatEnd, RestoreTheTerminalAndEndByTheSameSignal) {
  std::vector<int> signals = {SIGHUP,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGUSR1, SIGUSR2,  SIGALRM,  SIGTERM,
                              SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS,  SIGRTMIN, SIGRTMAX, SIGRTMIN + 1};
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
#ifdef SIGPWR
  signals.push_back(SIGPWR);
#endif
#if !defined(__SANITIZE_ADDRESS__)
  // A sanitizer's runtime takes these for its own report, and keeps them.
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE}) signals.push_back(sig);
#endif
  for (const Place* place : {&pisum_key_wait, &startri_line_input}) {
    std::vector<int> these = signals;
    // startri takes the interrupt signal as its break key; pisum has none.
    if (place == &pisum_key_wait) these.push_back(SIGINT);
    for (int sig : these) {
      SCOPED_TRACE(std::string(place->name) + ", signal " + std::to_string(sig) + " (" + strsignal(sig) + ")");
      PtyProgram p(place->program);
      reach(p, *place);
      p.send(sig);
      const End end = p.wait_end();
      EXPECT_TRUE(end.ended);
      EXPECT_EQ(end.signal, sig);
      EXPECT_EQ(describe(p.settings()), describe(p.initial()));
    }
  }
}

// A signal ignored when the program starts (nohup, a shell's background job)
// stays ignored: the program goes on and ends as usual.
TEST(SignalsThatEnd, OneIgnoredAtStartStaysIgnored) {
  struct Case {
    const Place* place;
    int signal;
    const char* finish;  // typed after the signal to end the program
  };
  const Case cases[] = {
      {&pisum_key_wait, SIGHUP, "x"},
      {&pisum_key_wait, SIGUSR1, "x"},
      {&startri_line_input, SIGTERM, "1\r\r"},
      {&startri_line_input, SIGALRM, "1\r\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.place->name) + ", signal " + std::to_string(c.signal));
    PtyProgram p(c.place->program, {.ignored = c.signal});
    reach(p, *c.place);
    p.send(c.signal);
    p.type(c.finish);
    const End end = p.wait_end();
    EXPECT_TRUE(end.ended);
    EXPECT_EQ(end.signal, 0);
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(describe(p.settings()), describe(p.initial()));
  }
}

// ---- A terminal that has stopped reading ----

// The terminal takes no more output (a stalled ssh session or serial line, a
// frozen emulator, XOFF): a signal that ends the program still ends it at
// once, with the settings restored; the reset bytes go only as far as they
// can without waiting.
TEST(StalledTerminal, ASignalStillEndsTheProgramAtOnce) {
  struct Case {
    const char* program;
    const char* typed;  // after the output stopped: the echo is a write that cannot finish
    int signal;
  };
  const Case cases[] = {
      {"notecombo", "", SIGTERM},
      {"startri", "", SIGUSR1},
      {"startri", "5", SIGHUP},
      {"notecombo", "1", SIGQUIT},
      // The break key: its "^C" is a write that cannot finish.
      {"startri", "", SIGINT},
      {"notecombo", "1", SIGINT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + (*c.typed ? " writing" : " waiting") + ", signal " +
                 std::to_string(c.signal));
    PtyProgram p(c.program);
    ASSERT_TRUE(p.wait_output(":"));
    ASSERT_TRUE(p.wait_raw());
    p.wait_asleep();
    ASSERT_EQ(tcflow(p.terminal(), TCOOFF), 0);
    if (*c.typed) {
      p.type(c.typed);
      ASSERT_TRUE(p.wait_writing());
    }
    p.send(c.signal);
    const End end = p.wait_end();
    EXPECT_TRUE(end.ended) << "still running";
    if (c.signal == SIGINT) {
      EXPECT_EQ(end.status, 255);
    } else {
      EXPECT_EQ(end.signal, c.signal);
    }
    EXPECT_EQ(describe(p.settings()), describe(p.initial()));
    tcflow(p.terminal(), TCOON);
  }
}

// Bytes as C escapes, for a failure's message.
std::string escaped(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u == '\\') {
      text += "\\\\";
    } else if (u >= 0x20 && u < 0x7f) {
      text += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", u);
      text += hex;
    }
  }
  return text;
}

// At most the last `count` bytes of `bytes` from byte `from` on.
std::string_view last_bytes(std::string_view bytes, std::size_t from, std::size_t count) {
  from = std::min(from, bytes.size());
  return bytes.substr(std::max(from, bytes.size() - std::min(count, bytes.size())));
}

// Whether the terminal shows its cursor after `bytes`.
bool cursor_shown(const std::string& bytes) {
  const std::size_t hidden = bytes.rfind("\x1b[?25l");
  return hidden == std::string::npos || bytes.find("\x1b[?25h", hidden) != std::string::npos;
}

// The characters that `bytes` put on the screen, in the order they come:
// escape sequences and the other control bytes left out. Text written at the
// last column goes on at the start of the next line, after the cursor's move
// there: a "^C" that begins in column 80 comes as "^", ESC[r;1H, "C".
std::string shown_text(std::string_view bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto u = static_cast<unsigned char>(bytes[i]);
    if (u == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      for (i += 2; i < bytes.size() && !(bytes[i] >= 0x40 && bytes[i] <= 0x7e); ++i) {
      }
    } else if (u == 0x1b) {
      ++i;  // a sequence of two bytes: ESC > and the like
    } else if (u >= 0x20 && u != 0x7f) {
      text += bytes[i];
    }
  }
  return text;
}

// The terminal stops reading in the middle of a frame, which has hidden the
// cursor for its drawing: the program still dies at once, and once the
// terminal reads again, the cursor comes back after whatever of the frame it
// took. Repeated, since where the frame is cut differs from run to run.
// The terminal stops before the drawing starts, which then fills its
// buffers (the drawing writes hundreds of kilobytes, the buffers hold tens):
// however fast the program draws, it cannot finish first.
TEST(StalledTerminal, TheCursorComesBackOnceTheTerminalReadsAgain) {
  for (int sig : {SIGTERM, SIGHUP}) {
    for (int run = 0; run < 12; ++run) {
      SCOPED_TRACE("signal " + std::to_string(sig) + ", run " + std::to_string(run));
      PtyProgram p("startri");
      ASSERT_TRUE(p.wait_output(":"));
      ASSERT_TRUE(p.wait_raw());
      p.pause_reading();
      p.type("30000\r");
      // Blocked in a write for good, not passing through one.
      ASSERT_TRUE(p.wait_until(
          [&] {
            if (!p.writing()) return false;
            std::this_thread::sleep_for(20ms);
            return p.writing();
          },
          60s));
      p.send(sig);
      const End end = p.wait_end(10s);
      EXPECT_TRUE(end.ended) << "still running";
      EXPECT_EQ(end.signal, sig);
      p.resume_reading();
      EXPECT_TRUE(p.wait_until([&] { return cursor_shown(p.output()); }, 10s)) << "the cursor stays hidden";
      EXPECT_EQ(describe(p.settings()), describe(p.initial()));
    }
  }
}

// The processes whose parent this test is, each with its state letter.
std::vector<std::pair<pid_t, char>> children_of_the_test() {
  std::vector<std::pair<pid_t, char>> children;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return children;
  while (const struct dirent* entry = readdir(proc)) {
    const long pid = std::strtol(entry->d_name, nullptr, 10);
    if (pid <= 0) continue;
    const std::string stat = e2e::proc_file(pid, "stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 2));
    char state = 0;
    long parent = 0;
    if (fields >> state >> parent && parent == getpid()) children.emplace_back(static_cast<pid_t>(pid), state);
  }
  closedir(proc);
  return children;
}

// Whether process `pid` is blocked in write().
bool blocked_writing(pid_t pid) {
  std::istringstream f(e2e::proc_file(pid, "syscall"));
  std::string number;
  f >> number;
  return number == std::to_string(SYS_write);
}

// Whether a signal waits for process `pid`, for it alone or for its group.
bool signal_on_its_way(pid_t pid) {
  std::istringstream f(e2e::proc_file(pid, "status"));
  std::string field;
  while (f >> field) {
    std::string mask;
    if ((field == "SigPnd:" || field == "ShdPnd:") && f >> mask && std::strtoull(mask.c_str(), nullptr, 16) != 0)
      return true;
  }
  return false;
}

// How many of `children` are still blocked in their write.
int still_writing(const std::vector<std::pair<pid_t, char>>& children) {
  int writing = 0;
  for (const auto& child : children) writing += blocked_writing(child.first) ? 1 : 0;
  return writing;
}

// The terminal has stopped reading before a long drawing, whose frames it
// cannot all take: the program blocks in a write, however fast it draws. A
// signal that ends it, and the break key alike, end it at once; what the
// terminal has not taken of its end comes from one child of its own, which
// holds nothing but the terminal open (a pipe on a descriptor above 1024
// gets its end of file at once) and is not taken in by the hang-up that the
// program, the leader of the terminal's session, leaves behind: no
// grandchild. Once the terminal reads again, the cursor is back, and after
// the break key "^C" with it (split by the line's end where the break came
// with the cursor in the last column: after row 80's stars, among others).
// Repeated, since where the write is cut differs.
TEST(StalledTerminal, TheProgramEndsAtOnceAndOneChildHoldingOnlyTheTerminalWritesTheRest) {
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);  // the program's orphans become the test's
  struct Case {
    int signal;
    int status;  // the exit status, or -1 for the end by the signal
    const char* last;
  };
  const Case cases[] = {{SIGTERM, -1, ""}, {SIGINT, 255, "^C"}, {SIGHUP, -1, ""}};
  for (const Case& c : cases) {
    for (int run = 0; run < 4; ++run) {
      SCOPED_TRACE("signal " + std::to_string(c.signal) + ", run " + std::to_string(run));
      PtyProgram p("startri", {.high_descriptor = 1500});
      ASSERT_TRUE(p.wait_output(":"));
      ASSERT_TRUE(p.wait_raw());
      p.wait_asleep();
      p.pause_reading();
      const std::size_t mark = p.output().size();
      p.type("30000\r");
      ASSERT_TRUE(p.wait_writing());
      p.send(c.signal);
      const End end = p.wait_end(10s);
      EXPECT_TRUE(end.ended) << "still running";
      EXPECT_EQ(end.signal, c.status < 0 ? c.signal : 0);
      EXPECT_EQ(end.status, c.status);
      struct pollfd hang_up = {p.high_reader(), POLLIN, 0};
      EXPECT_EQ(poll(&hang_up, 1, 10000), 1) << "the pipe's end of file held up";
      // Settled: a child blocked in its write with no signal on its way to
      // it, any other gone or a zombie; none at all where the terminal took
      // the end whole.
      std::vector<std::pair<pid_t, char>> children;
      EXPECT_TRUE(p.wait_until(
          [&] {
            children = children_of_the_test();
            for (const auto& [pid, state] : children) {
              if (state != 'Z' && (!blocked_writing(pid) || signal_on_its_way(pid))) return false;
            }
            return true;
          },
          10s));
      EXPECT_LE(children.size(), 1u) << "more than one child";
      EXPECT_EQ(describe(p.settings()), describe(p.initial()));
      p.resume_reading();
      EXPECT_TRUE(p.wait_until(
          [&] {
            const std::string out = p.output();
            return cursor_shown(out) &&
                   shown_text(std::string_view(out).substr(mark)).find(c.last) != std::string::npos;
          },
          10s))
          << "the cursor stays hidden, or no " << c.last << "; still writing: " << still_writing(children)
          << " child; the last bytes the terminal took: " << escaped(last_bytes(p.output(), mark, 400));
      for (const auto& child : children) EXPECT_EQ(waitpid(child.first, nullptr, 0), child.first);
    }
  }
  prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// ---- The suspend key where nothing stops the program ----

// The program leads its own session, so its process group is orphaned and
// the kernel discards the stop. The program must go on as before: raw, and
// with the screen repainted, since the suspend handler handed the terminal
// over and something else may have drawn on it.
TEST(Suspend, WhereNothingStopsTheProgramItGoesOnRawAndRepainted) {
  {
    SCOPED_TRACE("startri's line input, the suspend key");
    PtyProgram p("startri");
    reach(p, startri_line_input);
    const std::string raw = describe(p.settings());
    ASSERT_TRUE(p.key_taken("2"));
    const std::string scribble = "\x1b[H\x1b[2Jscribble";
    ASSERT_EQ(::write(p.terminal(), scribble.data(), scribble.size()), static_cast<ssize_t>(scribble.size()));
    ASSERT_TRUE(p.wait_output("scribble"));
    const std::size_t mark = p.output().size();
    p.type("\x1a");
    EXPECT_TRUE(p.wait_output("trojkata:", mark)) << "repainted";
    EXPECT_EQ(describe(p.settings()), raw);
    p.type("\r");
    ASSERT_TRUE(p.wait_output("***", mark));
    p.type("\r");
    const End end = p.wait_end();
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(describe(p.settings()), describe(p.initial()));
  }
  {
    SCOPED_TRACE("pisum's key wait, SIGTSTP");
    PtyProgram p("pisum");
    reach(p, pisum_key_wait);
    const std::string raw = describe(p.settings());
    const long sleeps = p.wait_asleep();
    p.send(SIGTSTP);
    ASSERT_TRUE(p.wait_asleep_after(sleeps));
    EXPECT_EQ(describe(p.settings()), raw);
    p.type("x");  // read as a key, not held for a line
    const End end = p.wait_end();
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(describe(p.settings()), describe(p.initial()));
  }
}

// Under a shell with job control the suspend key stops the program: the
// terminal is the shell's while it is stopped, and on resume the program is
// raw again and repaints.
TEST(Suspend, UnderJobControlRestoresWhileStoppedAndRepaintsOnResume) {
  PtyProgram p("startri", {.job_control = true});
  reach(p, startri_line_input);
  const std::string raw = describe(p.settings());
  ASSERT_TRUE(p.key_taken("2"));
  p.type("\x1a");
  ASSERT_TRUE(p.wait_stopped());
  EXPECT_EQ(describe(p.settings()), describe(p.initial())) << "restored while stopped";
  const std::string scribble = "\x1b[H\x1b[2Jscribble";
  ASSERT_EQ(::write(p.terminal(), scribble.data(), scribble.size()), static_cast<ssize_t>(scribble.size()));
  ASSERT_TRUE(p.wait_output("scribble"));
  const std::size_t mark = p.output().size();
  ASSERT_TRUE(p.wait_shell_has_terminal());
  p.foreground();
  EXPECT_TRUE(p.wait_output("trojkata:", mark)) << "repainted";
  EXPECT_EQ(describe(p.settings()), raw);
  p.type("\r");
  ASSERT_TRUE(p.wait_output("***", mark));
  p.type("\r");
  const End end = p.wait_end();
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(describe(p.settings()), describe(p.initial()));
}

// A stopped job continued from outside (kill -CONT, or the shell's bg) runs
// on in the background, where its key wait's read stops it again (SIGTTIN)
// at once, before any key: the shell's fg continues only a job it knows
// stopped, and gives one it finds running the terminal in the shell's own
// settings with nothing to tell it. Keys then typed for the shell are the
// shell's; when it brings the job back, the program is raw again and
// repaints at once, not once a key comes: the read that the stop cut short
// does not wait for the next key.
TEST(Suspend, ContinuedInTheBackgroundThenStoppedByItsReadItRepaintsOnFg) {
  PtyProgram p("startri", {.job_control = true});
  reach(p, startri_line_input);
  const std::string raw = describe(p.settings());
  ASSERT_TRUE(p.key_taken("2"));
  p.type("\x1a");
  ASSERT_TRUE(p.wait_stopped());
  ASSERT_TRUE(p.wait_shell_has_terminal());
  const long sleeps = p.sleeps();
  p.send(SIGCONT);
  // Settled: stopped again, or waiting in the background.
  ASSERT_TRUE(p.wait_until([&] { return p.sleeps() > sleeps && (p.stopped() || p.polling()); }, 60s));
  EXPECT_TRUE(p.stopped()) << "runs on in the background, waiting for a key";
  p.type("ls\r");                                 // typed for the shell
  ASSERT_EQ(tcflush(p.terminal(), TCIFLUSH), 0);  // the shell read it
  ASSERT_TRUE(p.wait_output_taken());
  const std::size_t mark = p.output().size();
  p.foreground();
  EXPECT_TRUE(p.wait_until([&] { return describe(p.settings()) == raw; }, 10s)) << "not raw again";
  EXPECT_TRUE(p.wait_output("trojkata:", mark, 10s)) << "not repainted";
  p.type("\r");
  ASSERT_TRUE(p.wait_output("**", mark));
  p.type("\r");
  const End end = p.wait_end();
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(describe(p.settings()), describe(p.initial()));
}

// A stopped job killed from its shell (kill %1: SIGTERM, then SIGCONT) while
// the shell holds the terminal: the program must not touch the terminal (it
// would stop again for writing to it from the background, and could undo
// the settings of whatever runs there now), and ends at once.
TEST(Suspend, AStoppedJobEndsAtOnceWhenKilledFromItsShell) {
  PtyProgram p("notecombo", {.job_control = true});
  ASSERT_TRUE(p.wait_output("kwote:"));
  ASSERT_TRUE(p.wait_raw());
  p.type("\x1a");
  ASSERT_TRUE(p.wait_stopped());
  ASSERT_TRUE(p.wait_shell_has_terminal());
  // The shell's own settings now, unlike the program's.
  struct termios shell = p.initial();
  shell.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  ASSERT_EQ(tcsetattr(p.terminal(), TCSANOW, &shell), 0);
  p.send(SIGTERM);
  p.send(SIGCONT);
  const End end = p.wait_end(10s);
  EXPECT_TRUE(end.ended) << "still there, " << (p.stopped() ? "stopped" : "running");
  EXPECT_EQ(end.signal, SIGTERM);
  EXPECT_EQ(describe(p.settings()), describe(shell));
}

// A shell that hangs up (its terminal closed, kill -HUP to it) takes the
// terminal back and then sends its jobs SIGHUP: the terminal still has the
// program's settings, and nobody else will put them back.
TEST(ShellHangsUp, TheTerminalHoldingTheProgramsSettingsIsRestored) {
  const Place notecombo_line_input = {"notecombo's line input", "notecombo", "", "kwote:"};
  for (const Place* place : {&startri_line_input, &notecombo_line_input, &pisum_key_wait}) {
    SCOPED_TRACE(place->name);
    PtyProgram p(place->program, {.job_control = true});
    reach(p, *place);
    p.wait_asleep();
    p.shell_hangs_up();
    const End end = p.wait_end();
    EXPECT_TRUE(end.ended);
    EXPECT_EQ(end.signal, SIGHUP);
    EXPECT_EQ(describe(p.settings()), describe(p.initial()));
  }
}

// Started in the background with the terminal's stops ignored (a shell's
// `(trap '' TTIN TTOU; exec notecombo) &`): the terminal is the shell's, the
// program never sets it, and its read fails, which is an error, not the end
// of the input.
TEST(InTheBackground, TheTerminalIsLeftAloneAndAReadErrorIsNamed) {
  for (const char* program : {"notecombo", "startri"}) {
    SCOPED_TRACE(program);
    PtyProgram p(program, {.job_control = true, .background = true});
    std::atomic<bool> done{false};
    std::atomic<bool> seen_raw{false};
    std::thread watch([&] {
      while (!done) {
        if (is_raw(p.settings())) seen_raw = true;
        std::this_thread::sleep_for(100us);
      }
    });
    EXPECT_TRUE(p.wait_output(":"));
    p.wait_asleep();
    p.type("\r");
    const End end = p.wait_end();
    done = true;
    watch.join();
    EXPECT_FALSE(seen_raw) << "the shell's terminal set raw from the background";
    EXPECT_EQ(end.status, 1);
    EXPECT_TRUE(p.wait_output(std::string(program) + ": cannot read standard input: " + std::strerror(EIO), 0, 10s))
        << p.output();
    EXPECT_EQ(describe(p.settings()), describe(p.initial()));
  }
}

// Another program puts the terminal in line mode while the program waits for
// a key, and an end of file is typed: poll reports it, no byte count shows
// it, and the wait must read it rather than spin. The program takes it as the
// end of its input. The processor time of the whole run shows a spin.
TEST(LineModeEndOfFile, TheWaitReadsItInsteadOfSpinning) {
  const Place notecombo_line_input = {"notecombo's line input", "notecombo", "", "kwote:"};
  for (const Place* place : {&startri_line_input, &notecombo_line_input, &pisum_key_wait}) {
    SCOPED_TRACE(place->name);
    PtyProgram p(place->program);
    reach(p, *place);
    p.wait_asleep();
    struct termios line = p.settings();
    line.c_lflag |= ICANON;
    ASSERT_EQ(tcsetattr(p.terminal(), TCSANOW, &line), 0);
    p.type(std::string(1, static_cast<char>(line.c_cc[VEOF])));
    const End end = p.wait_end(10s);
    EXPECT_TRUE(end.ended) << "still waiting";
    EXPECT_EQ(end.status, 0);
    EXPECT_LT(end.cpu_seconds, 2.0) << "spun in its wait";
    EXPECT_EQ(describe(p.settings()), describe(p.initial()));
  }
}

// With no descriptor to spare (ulimit -n 4: the standard three and one
// more), the break key still wakes the key wait at once: the wake takes no
// descriptor of its own.
TEST(FewDescriptors, TheBreakKeyStillWakesTheKeyWait) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own (its type checks fail without)";
#endif
  PtyProgram p("startri", {.descriptor_limit = 4});
  reach(p, startri_line_input);
  ASSERT_TRUE(p.key_taken("2"));
  const std::size_t mark = p.output().size();
  p.send(SIGINT);
  EXPECT_TRUE(p.wait_output("^C", mark, 10s)) << "the break key did not wake the wait";
  const End end = p.wait_end(10s);
  EXPECT_TRUE(end.ended);
  EXPECT_EQ(end.status, 255);
  EXPECT_EQ(describe(p.settings()), describe(p.initial()));
}

// ---- The terminal's stop signals under a strict shell ----

// SIGTTIN and SIGTTOU stop the program as the suspend key does, and must
// restore the terminal as it does: dash leaves the terminal as the stopped
// job left it (bash would mend it itself). Back in the foreground the
// program is raw again and repaints what the shell drew over.
TEST(StopSignals, UnderAStrictShellRestoreWhileStoppedAndRepaintOnResume) {
  struct Case {
    const char* program;
    const char* typed;   // to reach the wait
    const char* shown;   // there, and again after the repaint
    const char* finish;  // typed after the resume to end the program
  };
  const Case cases[] = {
      {"startri", "", "trojkata:", "1\r\r"},
      {"notecombo", "", "kwote:", "1 1 1 5\rxx"},
      {"pisum", "0.5\n", "Suma 4.000000", "x"},
  };
  for (const Case& c : cases) {
    for (int sig : {SIGTTIN, SIGTTOU}) {
      SCOPED_TRACE(std::string(c.program) + ", " + strsignal(sig));
      e2e::Tmux t;
      t.start("ENV= PS1='dash$ ' exec dash -i");
      ASSERT_TRUE(t.wait_for_text("dash$"));
      const std::string shell = t.stty_now();
      t.keys(t.program_command(e2e::program(c.program)));
      t.key("Enter");
      ASSERT_TRUE(t.wait_until([&] { return t.program_pid() > 0; }));
      if (*c.typed) {
        ASSERT_TRUE(t.wait_for_text("dokladnosc:"));
        t.keys(c.typed);
      }
      ASSERT_TRUE(t.wait_for_text(c.shown));
      ASSERT_TRUE(t.wait_until([&] { return t.terminal_is_raw(); }));
      t.signal_program(sig);
      ASSERT_TRUE(t.wait_until([&] { return t.program_state() == 'T'; }));
      EXPECT_TRUE(t.wait_until([&] { return t.stty_now() == shell; }, 10s)) << "not restored while stopped";
      t.keys("printf '\\033[H\\033[2J'; fg");
      t.key("Enter");
      EXPECT_TRUE(t.wait_until([&] { return t.program_state() != 'T' && t.terminal_is_raw(); }));
      if (std::string(c.program) != "pisum") {
        EXPECT_TRUE(t.wait_for_text(c.shown)) << "repainted";
      }
      t.keys(c.finish);
      EXPECT_TRUE(t.wait_until([&] {
        const char state = t.program_state();
        return state == 0 || state == 'Z';  // ended
      }));
      EXPECT_TRUE(t.wait_until([&] { return t.stty_now() == shell; }, 10s)) << "not restored at the end";
    }
  }
}

// ---- Continue signals while the program restores the terminal ----

// Sends `sig` to `pid` every few microseconds, until the terminal `fd` is
// back in line mode or the flood is destroyed: as often as a program can
// take it, but not so often that its handler leaves it no time for anything
// else (a sanitizer's slower handlers, a loaded machine). Past the restore
// the flood has nothing left to hit (and would only hold up a leak checker
// that stops the program's threads at exit).
class Flood {
 public:
  Flood(pid_t pid, int sig, int fd)
      : thread_([this, pid, sig, fd] {
          while (!stop_) {
            kill(pid, sig);
            struct termios t {};
            if (tcgetattr(fd, &t) == 0 && !is_raw(t)) break;
            const auto next = std::chrono::steady_clock::now() + 20us;
            while (std::chrono::steady_clock::now() < next) {
            }
          }
        }) {}
  ~Flood() {
    stop_ = true;
    thread_.join();
  }
  Flood(const Flood&) = delete;
  Flood& operator=(const Flood&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::atomic<bool> paused_{false};
  std::thread thread_;
};

// SIGCONT puts raw mode back if it comes while the terminal is being
// restored, unless the restore keeps the resume handler out. A flood of them
// while each program takes its last key and ends, or is ended by a signal.
// Before the restore held that handler out, about one run in twenty of each
// ended with the terminal raw; test_platform_terminal shows the same race
// in-process, thousands of times a second.
TEST(ContinueFlood, AtTheEndTheTerminalStaysRestored) {
  struct Case {
    const char* program;
    const char* typed;   // up to the last wait
    const char* shown;   // once there
    const char* finish;  // the last key or line, or
    int signal;          // the signal that ends it instead
  };
  const Case cases[] = {
      {"pisum", "0.5\n", "Suma 4.000000", "x", 0},          {"harmsum", "0.5\n", "Suma 1.833333", "x", 0},
      {"notecombo", "1 1 1 5\r", "50 | 20 | 10 |", "x", 0}, {"startri", "1\r", "*", "\r", 0},
      {"pisum", "0.5\n", "Suma 4.000000", "", SIGTERM},     {"startri", "", "trojkata:", "", SIGHUP},
  };
  constexpr int runs = 20;
  for (const Case& c : cases) {
    int raw_after = 0;
    for (int run = 0; run < runs; ++run) {
      SCOPED_TRACE(std::string(c.program) + ", run " + std::to_string(run));
      PtyProgram p(c.program, {.leak_check = false});
      ASSERT_TRUE(p.wait_output(":"));
      const std::size_t mark = *c.typed ? p.output().size() : 0;
      p.type(c.typed);
      ASSERT_TRUE(p.wait_output(c.shown, mark));
      ASSERT_TRUE(p.wait_raw());
      p.wait_asleep();
      {
        Flood flood(p.pid(), SIGCONT, p.terminal());
        if (c.signal)
          p.send(c.signal);
        else
          p.type(c.finish);
        EXPECT_TRUE(p.wait_ended_uncollected());
      }
      const End end = p.wait_end();
      EXPECT_EQ(end.status, c.signal ? -1 : 0);
      EXPECT_EQ(end.signal, c.signal);
      if (describe(p.settings()) != describe(p.initial())) ++raw_after;
    }
    EXPECT_EQ(raw_after, 0) << c.program << ": " << raw_after << " of " << runs << " runs left the terminal raw";
  }
}

}  // namespace

// Low-level terminal handling: raw mode, restoring the terminal on every way
// out, and the signal handlers that must do so. Everything a handler touches is
// plain static data guarded by a sig_atomic_t flag: the data is written while
// its flag is off and published by setting the flag, with a signal fence
// between so that the compiler cannot move the data's stores past it (the
// handlers are installed first, so one may run at any point of that). Handlers
// only call async-signal-safe functions.
#include "platform/posix/terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/core/break_flag.hpp"
#include "platform/posix/descriptors.hpp"

namespace platform::terminal {

namespace {

// ---- State shared with the signal handlers ----

int raw_fd = -1;
struct termios saved_settings;  // as found at start; put back on every way out
struct termios raw_settings;    // what enter_raw() set; put back on resume
volatile std::sig_atomic_t raw_active = 0;

int leave_fd = -1;
int leave_fd_nonblocking = -1;  // the same terminal, opened anew for the handlers
char leave_bytes[64];
std::size_t leave_length = 0;
char stop_bytes[64];  // what a stop writes instead (see set_leave_sequence)
std::size_t stop_length = 0;
volatile std::sig_atomic_t leave_active = 0;

// A wake pending: a handled signal came since the wait last took one. No
// descriptor: a wait holds the signals that wake from its look at the flag
// until ppoll lets them in, all at once.
volatile std::sig_atomic_t wake_pending = 0;
bool wakes_installed = false;
volatile std::sig_atomic_t repaint_requested = 0;
// A stop's handler wrote the stop sequence: the terminal is the shell's until
// the resume, which then asks for a repaint of its own kind.
volatile std::sig_atomic_t handed_over = 0;
volatile std::sig_atomic_t resume_requested = 0;

bool exit_handlers_installed = false;

// Where standard input is set back to when a signal ends the program, in two
// slots, the one in use named by give_back_slot (-1: none): the next offset
// goes into the other one before it is named, so that a handler never reads
// an offset half written.
off_t give_back_offsets[2] = {0, 0};
volatile std::sig_atomic_t give_back_slot = -1;

// What was read from a file and not used is the next reader's, also when a
// signal ends the program.
void give_back_input_now() {
  const int slot = give_back_slot;
  if (slot >= 0) static_cast<void>(lseek(0, give_back_offsets[slot], SEEK_SET));
}

void wake() { wake_pending = 1; }

// Keeps `set` out of this thread until the end of the scope.
class SignalsHeld {
 public:
  explicit SignalsHeld(const sigset_t& set) { pthread_sigmask(SIG_BLOCK, &set, &old_); }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

sigset_t only(int sig) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  return set;
}

// SIGTTOU, held while the terminal is put back from the background, where the
// terminal would otherwise stop us for it, even on our way out.
sigset_t terminal_stop() { return only(SIGTTOU); }

// Writes `bytes` on `fd` as far as they go without waiting: a signal that
// ends the program must end it at once, even on a terminal that has stopped
// reading (a stalled connection, XOFF). On the terminal through a description
// of our own, so that nobody else sharing it sees O_NONBLOCK; failing that,
// the flag is set on the shared one just for this write. Returns how many
// bytes went; `stalled` tells whether the rest waits for the reader to read
// again (false after an error: errno says which).
std::size_t write_without_waiting(int fd, const char* bytes, std::size_t count, bool& stalled) {
  int flags = -1;
  if (fd == leave_fd && leave_fd_nonblocking >= 0) {
    fd = leave_fd_nonblocking;
  } else {
    flags = fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_NONBLOCK) || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) flags = -1;
  }
  std::size_t sent = 0;
  stalled = false;
  while (sent < count) {
    ssize_t n = ::write(fd, bytes + sent, count - sent);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      // EAGAIN, or nothing written: the reader takes no more
      stalled = n == 0 || errno == EAGAIN || errno == EWOULDBLOCK;
      break;
    }
  }
  const int saved_errno = errno;
  if (flags >= 0) fcntl(fd, F_SETFL, flags);
  errno = saved_errno;
  return sent;
}

std::size_t write_leave_without_waiting(const char* bytes, std::size_t length, bool& stalled) {
  return write_without_waiting(leave_fd, bytes, length, stalled);
}

// ---- The program's output, and the break key while it waits ----

// The descriptor the program is writing its output on (write_output), -1
// while it is not; and its status flags, where the break key made it
// non-blocking so that the write stops waiting.
volatile std::sig_atomic_t writing_fd = -1;
volatile std::sig_atomic_t writing_flags = -1;
// The break key has come: the program is on its way out, whose output waits
// for nothing (the console takes back break_flag when it acts on it).
volatile std::sig_atomic_t break_came = 0;

// Once the break key has come, the program's end waits for nothing: what the readers cannot take at once is written by
// a child of its own after the program has ended, for each descriptor in the order it came. Only outside the handlers.
bool ending_without_waiting = false;
struct Later {
  int fd = -1;
  std::string bytes;
};
Later later[2];

// Closes every descriptor but `keep`, however high: a descriptor above the
// limit on open files stays open when the limit is lowered, so a loop up to
// the limit is only the way where the kernel has no close_range.
int descriptor_bound = 1024;  // the limit on open files when last looked at
void close_all_but(int keep) {
#ifdef CLOSE_RANGE_UNSHARE
  const auto k = static_cast<unsigned>(keep);
  if (close_range(k + 1, ~0U, 0) == 0 && (k == 0 || close_range(0, k - 1, 0) == 0)) return;
#endif
  for (int other = 0; other < descriptor_bound; ++other) {
    if (other != keep) ::close(other);
  }
}

void note_descriptor_bound() {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  constexpr rlim_t most = 1 << 20;  // the kernel's own default ceiling
  descriptor_bound = static_cast<int>(std::max<rlim_t>(std::min(limit.rlim_cur, most), 1024));
}

// A terminal (or a pipe) that has stopped reading holds what it has taken,
// and a program that ends cannot wait for it to read again. A child waits
// instead: a blocking write of the rest, which the reader then takes right
// after what it holds, and nothing more (the settings are the parent's to put
// back). Its signals take their default actions, so that a kill ends it and
// a terminal stop applies to it as to any job; but for the hang-up that a
// dying session leader's foreground group gets, which the child never takes
// for its parent's (it is held from before the fork until it is ignored): a
// terminal that really hangs up fails the write instead. Nothing else of the
// program's stays open: a pipe's reader waits for its end, not for a
// terminal that does not read. _Fork, not fork: no atfork handler runs in a
// signal handler.
void write_later(int fd, const char* bytes, std::size_t length) {
  const sigset_t hangup = only(SIGHUP);
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &hangup, &before);
  if (_Fork() != 0) {
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return;  // the parent, or no child: the parent ends as before
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGHUP, &ignore, nullptr);  // one already pending goes with it
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction old {};
    if (sig == SIGHUP || sigaction(sig, nullptr, &old) != 0 ||
        (!(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN))
      continue;
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigaction(sig, &plain, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  close_all_but(fd);
  const int flags = fcntl(fd, F_GETFL);
  if (fd == leave_fd_nonblocking && flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::size_t sent = 0;
  while (sent < length) {
    ssize_t n = ::write(fd, bytes + sent, length - sent);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      struct pollfd p = {fd, POLLOUT, 0};  // the shared description, non-blocking by another's hand
      if (poll(&p, 1, -1) < 0 && errno != EINTR) break;
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  _exit(0);
}

// The leave sequence's rest, once the terminal reads again: the end of a
// frame that hid the cursor will never come.
void leave_after_the_stall(std::size_t sent) {
  write_later(leave_fd_nonblocking >= 0 ? leave_fd_nonblocking : leave_fd, leave_bytes + sent, leave_length - sent);
}

// Whether our process group holds terminal `fd` in the foreground; so is a
// terminal without job control for us (not our controlling one).
bool in_foreground(int fd) {
  pid_t foreground = fd >= 0 ? tcgetpgrp(fd) : -1;
  return foreground < 0 || foreground == getpgrp();
}

// Whether the terminal still has the settings enter_raw() gave it.
bool holds_raw_settings() {
  struct termios now;
  return raw_active && tcgetattr(raw_fd, &now) == 0 && now.c_iflag == raw_settings.c_iflag &&
         now.c_oflag == raw_settings.c_oflag && now.c_cflag == raw_settings.c_cflag &&
         now.c_lflag == raw_settings.c_lflag && std::memcmp(now.c_cc, raw_settings.c_cc, sizeof now.c_cc) == 0;
}

// Whether the terminal is ours to put back. It is while we hold it in the
// foreground, and while it still has our settings: a shell that hangs up
// takes the terminal back before its jobs have ended, and what it left raw
// nobody else will mend. It is not while another process group holds it
// with settings of its own: a shell with job control took it back while we
// were stopped, and what is on it and its settings now belong to whatever
// runs there.
bool terminal_is_ours() { return in_foreground(raw_active ? raw_fd : leave_fd) || holds_raw_settings(); }

// The one way back to the terminal's own settings. Async-signal-safe, and
// never waits for the terminal. On the way out (`dying`), what of the leave
// sequence a stalled terminal did not take goes later, from a child; for a
// stop, the stop sequence instead, and true when it went whole.
bool restore_now(bool dying) {
  if (!terminal_is_ours()) return false;
  const SignalsHeld held(terminal_stop());
  bool stalled = false;
  std::size_t sent = 0;
  const char* bytes = dying ? leave_bytes : stop_bytes;
  const std::size_t length = dying ? leave_length : stop_length;
  const bool leaving = leave_active && leave_fd >= 0;
  if (leaving) sent = write_leave_without_waiting(bytes, length, stalled);
  if (raw_active) tcsetattr(raw_fd, TCSANOW, &saved_settings);
  if (dying && stalled) leave_after_the_stall(sent);
  return leaving && sent == length;
}

// The signals whose handlers change the terminal's settings or ask for a
// repaint: the stop signals, resume and resize.
sigset_t settings_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigaddset(&set, SIGTTIN);
  sigaddset(&set, SIGTTOU);
  sigaddset(&set, SIGCONT);
  sigaddset(&set, SIGWINCH);
  return set;
}

// Those handlers are held while the settings and raw_active change together:
// a SIGCONT between putting the saved settings back and marking raw mode off
// would put raw mode back for good.

// Every handler runs with those held too, so none of them can run in the
// middle of another's restore.
void set_handler(int sig, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sa.sa_mask = settings_signals();
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

// Every signal, held while handlers are installed (see take_over). The crash
// signals too: nothing faults in there.
sigset_t every_signal() {
  sigset_t all;
  sigfillset(&all);
  return all;
}

// Installs handler only while the signal has its default action: one ignored
// when the program started stays ignored (nohup, a shell without job control
// starting a background job), and one that something else already handles (a
// sanitizer's or a profiler's runtime) stays theirs. One call sets it and
// tells what was there, and the rare one that was not ours to take is put
// back: a start makes some fifty of these. Called only while every signal is held,
// so no signal meets the handler before it is put back.
void take_over(int sig, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sa.sa_mask = settings_signals();
  sa.sa_flags = flags;
  struct sigaction old {};
  if (sigaction(sig, &sa, &old) != 0) return;
  if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) sigaction(sig, &old, nullptr);
}

// Takes `sig`'s default action now, from inside its own handler (where the
// signal is blocked): the process dies or stops as it would have without us.
void raise_default(int sig) {
  set_handler(sig, SIG_DFL, 0);
  const sigset_t set = only(sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  static_cast<void>(raise(sig));  // the callers go on as if the default action had done nothing
}

// Dies by `sig` with its default action, so the parent sees the right status.
[[noreturn]] void die_by(int sig) {
  raise_default(sig);
  _exit(128 + sig);  // only if the default action did not end us
}

// ---- Handlers ----

// Keys typed for the program and not read yet must not fall through to the
// shell when the program dies or stops (raw mode keeps the terminal's queues
// on these signals, see enter_raw), so they go with it.
void drop_unread_keys() {
  if (!raw_active || !terminal_is_ours()) return;
  const SignalsHeld held(terminal_stop());
  tcflush(raw_fd, TCIFLUSH);
}

void on_fatal(int sig) {
  drop_unread_keys();
  restore_now(/*dying=*/true);
  give_back_input_now();
  die_by(sig);
}

// Back from a suspension: raw mode again, and a repaint, since the terminal
// was the shell's meanwhile. Continued in the background (the shell's bg),
// the terminal stays another's: raw mode comes back when a read from the
// background has stopped us and the shell has brought us to the foreground.
// After a stop of our own the view finds the terminal as the shell left it;
// after one we never saw (SIGSTOP), as its last frame did, unless someone
// wrote over it.
void resume() {
  if (raw_active && in_foreground(raw_fd)) tcsetattr(raw_fd, TCSANOW, &raw_settings);
  if (handed_over) {
    handed_over = 0;
    resume_requested = 1;
  } else {
    repaint_requested = 1;
  }
  wake();
}

// The stop signals' handlers restart what they interrupt, but for SIGTTIN's:
// the terminal sends it to a read from the background (continued there by a
// kill -CONT), and that read, restarted once the shell has brought us back,
// would wait for the next key, past the repaint that the resume asks for.
// Interrupted, it is a wake instead.
int stop_handler_flags(int sig) { return sig == SIGTTIN ? 0 : SA_RESTART; }

// The suspend key, and the stops for using the terminal from the background
// (sent by the terminal, or by anyone with kill): the terminal goes back to
// the shell while we are stopped, whichever it was.
void on_stop(int sig) {
  int saved_errno = errno;
  drop_unread_keys();
  if (restore_now(/*dying=*/false)) handed_over = 1;
  raise_default(sig);
  // Resumed, or never stopped: the kernel discards the stop when no shell
  // controls our process group (we lead our own session, as the command of a
  // terminal window or of ssh -t, or the parent has gone), and then no SIGCONT
  // comes. Either way the program goes on from here.
  set_handler(sig, on_stop, stop_handler_flags(sig));
  resume();
  errno = saved_errno;
}

void on_continue(int) {
  int saved_errno = errno;
  resume();
  errno = saved_errno;
}

// The break key. Output that waits for its reader must not hold it off: a
// write in progress (or about to begin) is made non-blocking, so that it
// returns now, whether it waits already (then the signal alone would end the
// wait) or would start to.
void on_interrupt(int) {
  int saved_errno = errno;
  break_flag = 1;
  break_came = 1;
  wake();
  const int fd = writing_fd;
  if (fd >= 0 && writing_flags < 0) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && !(flags & O_NONBLOCK) && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0) writing_flags = flags;
  }
  errno = saved_errno;
}

void on_resize(int) {
  int saved_errno = errno;
  repaint_requested = 1;
  wake();
  errno = saved_errno;
}

// Waits until `fd` has room, or the break key comes: only while it waits is
// the break key let in, so that one coming just before is not missed.
bool wait_for_room(int fd) {
  sigset_t before;
  const sigset_t interrupt = only(SIGINT);
  pthread_sigmask(SIG_BLOCK, &interrupt, &before);
  int ready = 0;
  if (!break_came) {
    struct pollfd p = {fd, POLLOUT, 0};
    ready = ppoll(&p, 1, nullptr, &before);
  }
  const int saved_errno = errno;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = saved_errno;
  return ready >= 0 || errno == EINTR;
}

// What the reader of `fd` could not take at once, for a child to write later.
void keep_for_later(int fd, const char* bytes, std::size_t count) {
  for (Later& l : later) {
    if (l.fd == fd || l.fd < 0) {
      l.fd = fd;
      l.bytes.append(bytes, count);
      return;
    }
  }
}

// After the end's last write: a child for each reader that still has bytes
// to take.
void write_the_rest_later() {
  note_descriptor_bound();
  for (Later& l : later) {
    if (l.fd >= 0 && !l.bytes.empty()) write_later(l.fd, l.bytes.data(), l.bytes.size());
    l.bytes.clear();
  }
}

// The end's output once the break key has come while output waited: written
// while the reader takes it, the rest kept, in order, for later once the
// reader has taken nothing for a while. A terminal that reads on gets it all
// from the program itself, before its shell writes the next prompt; only one
// that has stopped reading gets the rest from the child.
bool write_output_without_waiting(int fd, const char* bytes, std::size_t count) {
  for (Later& l : later) {
    if (l.fd == fd && !l.bytes.empty()) {
      l.bytes.append(bytes, count);
      return true;
    }
  }
  constexpr int stall_ms = 100;  // a reader that takes nothing for this long has stopped reading
  for (;;) {
    bool stalled = false;
    const std::size_t sent = write_without_waiting(fd, bytes, count, stalled);
    if (sent == count) return true;
    if (!stalled) return false;  // an error: errno says which
    bytes += sent;
    count -= sent;
    struct pollfd p = {fd, POLLOUT, 0};
    if (sent == 0 && poll(&p, 1, stall_ms) == 0) break;
  }
  keep_for_later(fd, bytes, count);
  return true;
}

void at_exit() { restore(); }

// Whether `sig` would be discarded: ignored, or blocked.
bool signal_held(int sig) {
  struct sigaction action {};
  sigset_t mask;
  return (sigaction(sig, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) ||
         (pthread_sigmask(SIG_BLOCK, nullptr, &mask) == 0 && sigismember(&mask, sig) == 1);
}

}  // namespace

bool read_stops_us(int fd) { return raw_active && fd == raw_fd && !in_foreground(fd) && !signal_held(SIGTTIN); }

bool enter_raw(int fd, Signals signals) {
  struct termios current;
  if (tcgetattr(fd, &current) != 0) return false;
  if (!raw_active && !in_foreground(fd)) {
    // In the background the terminal is another's. Setting it stops us until
    // the shell brings us to the foreground; started with that stop ignored,
    // we would change it under whatever runs there, so we never do.
    if (signal_held(SIGTTOU) || tcsetattr(fd, TCSANOW, &current) != 0 || !in_foreground(fd)) return false;
  }
  if (!raw_active) {
    saved_settings = current;
    raw_fd = fd;
  }
  struct termios raw = saved_settings;
  // Input: Enter arrives as CR and Ctrl-J as LF, told apart (ICRNL, INLCR off),
  // Ctrl-S and Ctrl-Q are keys, not flow control (IXON off), a break condition
  // raises no signal (BRKINT off), and all eight bits of each byte arrive for
  // UTF-8 (ISTRIP, INPCK off).
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
  // Eight-bit characters.
  raw.c_cflag |= CS8;
  // Output processing stays as it was: the view addresses every cell and never
  // sends a line end, and stderr keeps its proper line ends.
  // Local: no echo (ECHO), keys one by one instead of lines (ICANON), Ctrl-V
  // and Ctrl-O are keys (IEXTEN).
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
  if (signals == Signals::keep) {
    // The interrupt, quit and suspend keys raise their signals, and the
    // terminal must not throw away its queues when they do (NOFLSH): output
    // already written is what the view's shadow believes is on the screen.
    raw.c_lflag |= ISIG | NOFLSH;
  } else {
    raw.c_lflag &= ~static_cast<tcflag_t>(ISIG);  // Ctrl-C is the key 3
  }
  // read() returns as soon as one byte is there; timeouts come from poll().
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  const SignalsHeld held(settings_signals());
  raw_settings = raw;
  std::atomic_signal_fence(std::memory_order_release);  // raw_settings, saved_settings, raw_fd first
  raw_active = 1;                                       // before tcsetattr: a signal right after it must restore
  // TCSANOW, not TCSAFLUSH: keys typed ahead must still be read.
  if (tcsetattr(fd, TCSANOW, &raw) != 0) {
    raw_active = 0;
    return false;
  }
  return true;
}

void restore() {
  if (leave_active && leave_fd >= 0) write_output(leave_fd, leave_bytes, leave_length);
  leave_active = 0;
  {
    // SIGTTOU among them: from the background, only what is still ours is put back.
    const SignalsHeld held(settings_signals());
    if (raw_active) {
      // TCSADRAIN: what was written is shown before the terminal changes
      // back, unless the end waits for nothing (the output processing, which
      // is all that would apply to it, is the same in both settings).
      // A signal without SA_RESTART (the break key, SIGTTIN) may cut the
      // drain short: the settings are put back all the same.
      if (terminal_is_ours()) {
        const int when = ending_without_waiting ? TCSANOW : TCSADRAIN;
        while (tcsetattr(raw_fd, when, &saved_settings) != 0 && errno == EINTR) {
        }
      }
      raw_active = 0;
    }
  }
  if (ending_without_waiting) write_the_rest_later();
}

bool write_output(int fd, const char* bytes, std::size_t count) {
  if (!ending_without_waiting) {
    writing_fd = fd;
    std::atomic_signal_fence(std::memory_order_seq_cst);  // before the look at break_came
    bool failed = false;
    while (count > 0 && !break_came) {
      const ssize_t n = ::write(fd, bytes, count);
      if (n > 0) {
        bytes += n;
        count -= static_cast<std::size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // Someone else made the shared description non-blocking (or the
        // break key did, which the loop's condition sees): a slow reader is
        // no write error.
        if (writing_flags < 0 && !wait_for_room(fd)) failed = true;
        if (failed) break;
      } else {
        failed = true;
        break;
      }
    }
    const int saved_errno = errno;
    writing_fd = -1;
    std::atomic_signal_fence(std::memory_order_seq_cst);  // the handler no longer changes the flags
    if (writing_flags >= 0) {
      fcntl(fd, F_SETFL, writing_flags);
      writing_flags = -1;
    }
    errno = saved_errno;
    if (failed) return false;
    if (count == 0) return true;
    ending_without_waiting = true;  // the break key has come: the end waits for nothing
  }
  return write_output_without_waiting(fd, bytes, count);
}

void set_leave_sequence(int fd, std::string_view bytes, std::string_view on_stop) {
  leave_active = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);  // off before the bytes change
  leave_length = std::min(bytes.size(), sizeof leave_bytes - 1);
  std::memcpy(leave_bytes, bytes.data(), leave_length);
  stop_length = std::min(on_stop.size(), sizeof stop_bytes - 1);
  std::memcpy(stop_bytes, on_stop.data(), stop_length);
  leave_fd = fd;
  char path[256];
  if (leave_fd_nonblocking < 0 && ttyname_r(fd, path, sizeof path) == 0) {
    leave_fd_nonblocking = ::open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  }
  std::atomic_signal_fence(std::memory_order_release);  // the bytes first
  leave_active = 1;
}

void set_input_give_back(off_t offset) {
  const int next = give_back_slot == 0 ? 1 : 0;
  give_back_offsets[next] = offset;
  std::atomic_signal_fence(std::memory_order_release);  // the offset first
  give_back_slot = next;
}

void install_exit_handlers(bool interrupt_ends) {
  if (exit_handlers_installed) return;
  exit_handlers_installed = true;
  note_descriptor_bound();
  static_cast<void>(std::atexit(at_exit));  // fails only when out of memory, before raw mode
  const SignalsHeld held(every_signal());
  // Every other signal whose default action ends the program, sent by a user,
  // a parent or a limit (the CPU time or file size limit): restore, then die
  // by it. The crash signals (abort() from an uncaught exception, a fault)
  // must not leave the shell a raw terminal either.
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,
                  SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) {
    take_over(sig, on_fatal, 0);
  }
#ifdef SIGPWR
  take_over(SIGPWR, on_fatal, 0);
#endif
#ifdef SIGSTKFLT
  take_over(SIGSTKFLT, on_fatal, 0);
#endif
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) take_over(sig, on_fatal, 0);
  if (interrupt_ends) take_over(SIGINT, on_fatal, 0);
  for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) take_over(sig, on_stop, stop_handler_flags(sig));
  set_handler(SIGCONT, on_continue, SA_RESTART);
}

void ignore_broken_pipe() { set_handler(SIGPIPE, SIG_IGN, 0); }

void install_break_handler() {
  wakes_installed = true;
  // No SA_RESTART: a blocking read or poll returns at once with EINTR.
  const SignalsHeld held(every_signal());
  take_over(SIGINT, on_interrupt, 0);
  set_handler(SIGWINCH, on_resize, SA_RESTART);
}

bool wakes() { return wakes_installed; }

int poll_or_wake(struct pollfd* fds, nfds_t count, int timeout_ms) {
  sigset_t waking = settings_signals();
  sigaddset(&waking, SIGINT);
  sigset_t old;
  pthread_sigmask(SIG_BLOCK, &waking, &old);
  int ready = -1;
  if (wake_pending) {
    errno = EINTR;
  } else {
    struct timespec limit = {timeout_ms / 1000, static_cast<long>(timeout_ms % 1000) * 1000000L};
    ready = ppoll(fds, count, timeout_ms < 0 ? nullptr : &limit, &old);
  }
  const int saved_errno = errno;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = saved_errno;
  return ready;
}

namespace {

// True once for each time a handler set `flag`, which it clears.
bool take_flag(volatile std::sig_atomic_t& flag) {
  if (!flag) return false;
  flag = 0;
  return true;
}

}  // namespace

bool take_wake() { return take_flag(wake_pending); }

bool take_repaint_request() { return take_flag(repaint_requested); }

bool take_resume() { return take_flag(resume_requested); }

void restore_and_die(int sig) {
  restore();
  give_back_input_now();
  die_by(sig);
}

}  // namespace platform::terminal

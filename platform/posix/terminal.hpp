// The controlling terminal's settings and the signals that concern them.
//
// One process has one terminal, so this is a single piece of process-wide
// state: the settings found at start (saved once), the raw settings in use,
// and a "leave" sequence that undoes what the view did to the display (colours,
// a hidden cursor). Every way out of the program (return from main, std::exit,
// every signal that ends it, a crash, the suspend key) puts the terminal back;
// the signal handlers do it async-signal-safely, with write() and tcsetattr()
// on saved copies only.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <string_view>

namespace platform::terminal {

enum class Signals {
  keep,  // the interrupt, quit and suspend keys still raise their signals
  off,   // they arrive as the ordinary keys 3, 28 and 26
};

// Puts terminal `fd` into raw mode (no echo, no line editing, byte by byte),
// saving its settings first. Returns false if fd is not a terminal, or one
// another process group holds in the foreground: from the background the
// terminal's stop (SIGTTOU) waits until the shell hands it over, and with
// that stop ignored the terminal is left alone.
bool enter_raw(int fd, Signals signals);

// Puts the saved settings back and writes the leave sequence, if raw mode or
// a view is active; afterwards neither is. Safe to call any number of times.
void restore();

// Writes all of `bytes` on `fd`, the program's own output (standard output,
// the keyboard's terminal), waiting for a slow reader as a blocking write
// does; false on an error, which errno tells. But the break key is heeded
// while it waits: once the break key has come, the program's output goes
// only while its readers take it, and what they have not taken when
// restore() has run is written by a child after the program has ended, so
// that the break key ends it at once even on a terminal that has stopped
// reading or into a pipe that nobody reads.
bool write_output(int fd, const char* bytes, std::size_t count);

// The bytes written to `fd` when the terminal is restored, and `on_stop`
// instead when a stop signal's handler restores it (each at most 63; longer
// input is cut). Set once when a view starts drawing on fd.
void set_leave_sequence(int fd, std::string_view bytes, std::string_view on_stop);

// Where standard input (a file) is set back to when a signal ends the program
// or restore_and_die does: just after the last byte the program used.
void set_input_give_back(off_t offset);
// Installs the handlers that restore the terminal on every way out: atexit,
// and every signal whose default action ends the program (SIGTERM, SIGHUP,
// SIGQUIT, SIGUSR1, SIGALRM, the real-time signals, the crash signals and the
// rest: restore, then die by the same signal), the stop signals SIGTSTP,
// SIGTTIN and SIGTTOU (restore, stop, re-enter raw mode) and SIGCONT. A
// terminal another process group holds in the foreground is restored only
// while it still has the raw settings, left by a shell that hung up. With `interrupt_ends`, SIGINT is handled
// like SIGTERM (for programs that do not handle the interrupt key
// themselves); otherwise see install_break_handler. A signal that is ignored
// or already handled by something else (a sanitizer) is left alone.
// The dying program never waits for the terminal: what of the leave sequence
// a terminal that has stopped reading cannot take, a child of its own writes
// once it reads again. Installed once there is something to put back (raw
// mode, a leave sequence, a file's unused input) and before it is there: a
// start into pipes pays none of its fifty-odd calls.
void install_exit_handlers(bool interrupt_ends);

// Ignores SIGPIPE, so that a write to a pipe whose reader has gone fails with
// EPIPE where it is made: the consoles then end the program by SIGPIPE
// themselves, after the restore (restore_and_die), unless it was started
// with SIGPIPE ignored. At start.
void ignore_broken_pipe();

// Restores the terminal, then dies by `sig` with its default action, so the
// parent sees the program ended by that signal.
[[noreturn]] void restore_and_die(int sig);

// SIGINT sets platform::break_flag and wakes a wait (poll_or_wake);
// installed without SA_RESTART. Also SIGWINCH, which asks for a repaint.
void install_break_handler();

// Whether install_break_handler() has run: the signals then wake a wait.
bool wakes();
// poll(), which a wake ends: -1 with EINTR when one is pending at the start or
// comes during the wait (the break key, a resize, a resume). It takes no
// descriptor (ppoll with the waking signals let in only while it waits), so
// it works however few the process may open. See take_wake.
int poll_or_wake(struct pollfd* fds, nfds_t count, int timeout_ms);
// True once for each wake pending, which it takes.
bool take_wake();

// Whether `fd` is the terminal raw mode is on for, held in the foreground by
// another process group (we were continued in the background: the shell's
// bg, a kill -CONT), where a read of it stops us (SIGTTIN, neither ignored
// nor blocked) until the shell brings us back.
bool read_stops_us(int fd);

// True once after the terminal's contents may have changed behind the view's
// back where the last frame left them: a resize (SIGWINCH), or a continue
// (SIGCONT) after a stop whose handler did not run (SIGSTOP).
bool take_repaint_request();
// True once after a resume from a suspension whose handler wrote the stop
// sequence: the terminal was the shell's meanwhile.
bool take_resume();

}  // namespace platform::terminal

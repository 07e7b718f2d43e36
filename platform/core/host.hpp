// The seam between the portable consoles and the system they run on.
//
// A host is what a process is given: standard input, output and error (each
// a terminal or not), perhaps a terminal of its own, the signals or events
// that stand for the break key, a resize and a resume, and a way to end. The
// consoles of the core (terminal_pc_console.hpp, terminal_std_console.hpp)
// decide everything else: when and where a screen is shown, how key bytes
// become keys, what is buffered, what an error means and how it is reported.
// A host is one class in a folder of its own (platform/posix is the first)
// and includes the core, never another host.
//
// Its terminal is one of two kinds. Most take bytes and send bytes: the core
// paints them with a TerminalView's escape sequences and decodes the bytes
// typed with a KeyDecoder. A console that draws cells and reports key events
// itself (draws_cells) instead gives a ScreenSurface that draws the screen
// model, and the key presses as PC keys (read_key_event).
//
// The break key sets platform::break_flag (break_flag.hpp) from wherever the
// host learns of it, and wakes a wait for input.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/core/codeset.hpp"
#include "platform/core/interface.hpp"
#include "platform/core/key_decoder.hpp"
#include "platform/core/screen_surface.hpp"
#include "platform/core/terminal_view.hpp"

namespace platform {

enum class StandardStream { input, output, error };

// Where a screen is shown: on standard output, or, when that is redirected,
// on the terminal standard input reads from (see open_keyboard_terminal).
enum class ScreenOn { output, keyboard_terminal };

// How the keyboard's terminal is read once raw.
enum class RawKeys {
  break_key,  // the interrupt key is the break key (see start); quit and suspend act as ever
  all_keys,   // the interrupt, quit and suspend keys arrive as the keys 3, 28 and 26
};

// What a wait for the keyboard's bytes found.
struct InputRead {
  enum class Result {
    bytes,    // `count` (at least one) bytes are in the buffer
    timeout,  // the time given passed with no byte
    woken,    // the break key, a resize or a resume ended the wait (only once the break key is the host's)
    ended,    // the input is over for good (end of file, a hang-up)
    failed,   // the input cannot be read; `error` says why
  };
  Result result = Result::ended;
  std::size_t count = 0;
  const char* error = nullptr;  // failed: the reason, in words
};

// What read_key_press (key_input.hpp) or read_key_event found: one key press
// read whole, where read_input's InputRead tells of bytes and a console's
// KeyRead (key.hpp) of the keys a program is given.
enum class KeyPressRead {
  key,     // `step` holds a whole key press: one or two keys, or one that yields none (step.ignored)
  woken,   // the host's wake ended the wait; the decoder keeps any partial sequence
  ended,   // the terminal's input has ended (an end of file, a hang-up)
  failed,  // the terminal cannot be read (`error` says why): no end of the input, an error
};

// What happened to a terminal of bytes behind the view's back since the
// console last asked (take_terminal_changes).
struct TerminalChanges {
  // The last frame is where it was, but what the terminal shows may have
  // changed: the window was resized, or the program was stopped and
  // continued by a stop it did not see (SIGSTOP).
  bool repaint = false;
  // The program was suspended: the host wrote the stop sequence (see
  // set_leave_sequence), which took the frame off the screen, and the
  // terminal was another's (the shell's) until the program continued. Its
  // cursor is wherever that left it, below what it wrote.
  bool resumed = false;
};

class Host : public Interface {
 public:
  // ---- What the program was started with ----

  virtual bool is_terminal(StandardStream stream) = 0;
  // Whether the stream is a pipe (or a socket): something another program
  // reads, which may well show it on the same terminal.
  virtual bool is_pipe(StandardStream stream) = 0;
  // The terminal's type (the TERM variable), nullptr when unknown; see
  // term_can_paint.
  virtual const char* terminal_type() = 0;
  // The terminal's codeset: how the view shows the screen's bytes and what
  // the bytes typed mean.
  virtual TerminalCharset terminal_charset() = 0;
  // Whether text in a byte stream is UTF-8 (the user's locale says so).
  virtual bool text_is_utf8() = 0;

  // ---- Start and end ----

  // Makes every way out restore the terminal (see restore). With
  // `break_key`, the interrupt key sets the break flag and wakes read_input,
  // and a resize or a resume is told (take_terminal_changes); without, the
  // interrupt ends the program.
  virtual void start(bool break_key) = 0;
  // Ends the process with `status`; whatever was registered with std::atexit
  // runs first.
  [[noreturn]] virtual void exit(int status) = 0;

  // ---- Bytes out ----

  // Writes all of `bytes` on standard output. False once any write has
  // failed: later output is dropped, and output_error() tells why. A reader
  // that has gone may end the program there (as a pipeline's member ends).
  virtual bool write_output(const char* bytes, std::size_t count) = 0;
  // The reason the first failed write to standard output failed, nullptr
  // while none has.
  virtual const char* output_error() = 0;
  // Whether that failure was the reader's going away (the program then ends).
  virtual bool output_reader_gone() = 0;
  // Where the next byte written lands when standard output is a regular file
  // (its offset, or its end when it is appended to); -1 when it is none.
  virtual std::int64_t output_file_offset() { return -1; }
  // One line on standard error; when it is a terminal whose cursor stands
  // after text (`after_text`), on a line of its own.
  virtual void write_error_line(std::string_view line, bool after_text) = 0;

  // ---- The terminal ----

  // Opens the keyboard's terminal for output, for a screen while standard
  // output is redirected. False when there is none.
  virtual bool open_keyboard_terminal() = 0;
  // Writes on the keyboard's terminal: only a view for the user, whose
  // failure is not the program's.
  virtual void write_keyboard_terminal(const char* bytes, std::size_t count) = 0;
  // Writes on the process's own (controlling) terminal, even when standard
  // output and input are redirected. False when there is none.
  virtual bool write_controlling_terminal(std::string_view bytes) = 0;
  // The bytes written on `screen` when the terminal is restored: they undo
  // what the view did (colours, a hidden cursor). When the program is
  // suspended (the suspend key, the stop signals a program can handle),
  // `on_stop` instead, which also hands the screen over to the shell.
  virtual void set_leave_sequence(ScreenOn screen, std::string_view bytes, std::string_view on_stop) = 0;
  virtual TerminalSize window_size(ScreenOn screen) = 0;
  // How many lines the terminal's scrollback keeps, where the host knows it
  // (a widget of its own); 0: unknown, and every line the model still holds
  // goes there.
  virtual std::uint64_t scrollback_lines() { return 0; }
  // What happened to the terminal since the last call (a resize, a resume),
  // each told once.
  virtual TerminalChanges take_terminal_changes() = 0;
  // A monotonic clock, cheap to read; for pacing the view.
  virtual std::chrono::milliseconds now() = 0;

  // Puts the keyboard's terminal into raw mode: no echo, no line editing,
  // each byte as typed. False when standard input is no terminal. What was
  // typed ahead before, while the terminal was still in its line mode, is
  // read as typed too (Enter as CR, not as the line mode's LF).
  virtual bool enter_raw(RawKeys keys) = 0;
  // Puts the terminal back as it was found and writes the leave sequence, if
  // raw mode or a view is active. Safe to call any number of times.
  virtual void restore() = 0;

  // ---- Bytes in ----

  // Waits for standard input's bytes at most `timeout_ms` (negative: for as
  // long as it takes) and reads at most `capacity` of them. A raw terminal is
  // read a byte at a time by the core, so keys typed later stay in its queue
  // for the shell. A line-mode terminal gives at most one line.
  virtual InputRead read_input(std::uint8_t* buffer, std::size_t capacity, int timeout_ms) = 0;
  // Drops what the keyboard's terminal holds typed ahead and unread.
  virtual void discard_typed_ahead() = 0;
  // The last `count` bytes read_input gave were not used: standard input,
  // where it can be (a file), is set back to just after the last byte used,
  // for whatever reads it next. A pipe cannot give them back.
  virtual void give_back_input(std::size_t count) = 0;
  // All but the last `count` bytes read_input gave have been used so far: a
  // way out that cannot ask (a signal that ends the program) gives back from
  // there. Told after every read and every byte used; a host without such
  // ways out, or without a file to give back to, need not heed it.
  virtual void note_unused_input(std::size_t /*count*/) {}

  // ---- A console that draws cells and reports key events ----

  // Whether the terminal (the one standard input or output is) is such a
  // console rather than a terminal of bytes. It can always show the screen:
  // TERM, the window's size, the repaint requests, the leave sequence and
  // the keypad mode are a byte terminal's, never asked of this one.
  virtual bool draws_cells() { return false; }
  // The surface that draws the screen model on `screen` (the output's
  // console, or the keyboard's once open_keyboard_terminal has opened it).
  // Only where draws_cells.
  virtual std::unique_ptr<ScreenSurface> open_cell_surface(ScreenOn /*screen*/) { return nullptr; }
  // Blanks the console's window in its colours and puts the cursor at its
  // top left, standard output redirected or not; false when there is no
  // console. Only where draws_cells.
  virtual bool clear_cells() { return false; }
  // In raw mode, where draws_cells: waits for the next key press and gives
  // its PC keys in `step` (a press with no code: no key, step.ignored; a
  // modifier key alone or a release is no press). A resize ends the wait
  // as `woken`, and so does the break key once it is the host's.
  virtual KeyPressRead read_key_event(KeyDecoder::Step& /*step*/, const char** /*error*/) {
    return KeyPressRead::ended;
  }
};

}  // namespace platform

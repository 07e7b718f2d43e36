// The PC console as the integer programs meet it: a text screen of plain cells
// with a cursor (or, when standard output is not a terminal, a byte stream),
// raw key presses, the bell, and the break key.
//
// The rules by which bytes become cells (wrap, scroll, backspace) are not the
// platform's: the integer programs' own screen writer applies them to the
// model returned by screen(). The platform only shows that model, reads keys
// and ends the program with the terminal restored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/key.hpp"
#include "platform/core/text_screen.hpp"

namespace platform {

class PcConsole {
 public:
  PcConsole() = default;
  PcConsole(const PcConsole&) = delete;
  PcConsole& operator=(const PcConsole&) = delete;
  virtual ~PcConsole() = default;

  // ---- Output ----

  // The screen model the screen writer writes into, or nullptr when standard
  // output is a byte stream, in which case every byte goes to stream_write.
  virtual TextScreen* screen() = 0;

  // Byte-stream output, in order and unchanged. The console may buffer; what
  // it holds is written before the program blocks on the keyboard and at exit.
  virtual void stream_write(const std::uint8_t* bytes, std::size_t count) = 0;

  // Sounds the bell (screen mode; in stream mode the writer just sends byte 7).
  virtual void bell() = 0;

  // Output has been produced. Cheap enough to call at the end of every write
  // statement, or (on a screen no byte log watches) at every line feed: only
  // every `pace_interval` calls does the console look at the clock and bring
  // the view up to date if it is due.
  void output_done() {
    if (++pace_count_ >= pace_interval_) {
      pace_count_ = 0;
      pace();
    }
  }

  // Brings the view fully up to date now.
  virtual void present() = 0;

  // When set, the screen writer appends every byte that reaches the screen
  // here: the scripted console sets it so tests can read a transcript, the
  // POSIX console to send the byte stream to a redirected standard output
  // while it shows the screen on the keyboard's terminal.
  std::string* byte_log = nullptr;

  // ---- Keyboard ----

  // Blocks for the next key press, presenting the view first. Keys typed
  // ahead come first, in order. Returns KeyRead::brk when the break key
  // arrives while waiting (the break flag is then set), KeyRead::ended when
  // the keyboard's input has ended for good (every later call says so again).
  virtual KeyRead read_key(Key& key) = 0;

  // Drops every key typed ahead and not yet read.
  virtual void discard_typeahead() = 0;

  // The colour attribute under the cursor when the program started, blink off.
  virtual std::uint8_t start_attribute() = 0;

  // ---- End ----

  // Puts all output on the screen (or stream), restores the terminal and ends
  // the program with `status`; when output could not be written, it says so
  // on standard error and a status of 0 becomes 1.
  [[noreturn]] virtual void exit(int status) = 0;

 protected:
  virtual void pace() = 0;
  unsigned pace_interval_ = 1;

 private:
  unsigned pace_count_ = 0;
};

}  // namespace platform

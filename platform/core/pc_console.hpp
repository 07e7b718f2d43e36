// The PC console as the integer programs meet it: a text screen of plain cells
// with a cursor (or, when standard output is not a terminal, a byte stream),
// raw key presses, the bell, and the break key.
//
// The rules by which bytes become cells (wrap, scroll, backspace) are not the
// platform's: the integer programs' own screen writer applies them to the
// model given by sinks(). The platform only shows that model, reads keys
// and ends the program with the terminal restored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/interface.hpp"
#include "platform/core/key.hpp"
#include "platform/core/text_screen.hpp"

namespace platform {

class PcConsole : public Interface {
 public:
  // ---- Output ----

  // Where the screen writer's output goes, asked once when it starts.
  struct Sinks {
    // The screen model the screen writer writes into, or nullptr when
    // standard output is a byte stream, in which case every byte goes to
    // stream_write.
    TextScreen* screen = nullptr;
    // When set, the screen writer appends every byte that reaches the screen
    // here: the scripted console's transcript, or the terminal console's copy
    // of the byte stream for a redirected standard output while the screen
    // shows on the keyboard's terminal.
    std::string* byte_log = nullptr;
    // Whether every write statement's end must reach output_done as it comes,
    // a run of them too (a scripted break after a byte count is then exact).
    // Otherwise a run goes in blocks, and where a byte log watches, a block's
    // statement ends come together, as statements_done.
    bool every_statement = false;
  };
  virtual Sinks sinks() = 0;

  // Byte-stream output, in order and unchanged. The console may buffer; what
  // it holds is written before the program blocks on the keyboard and at exit.
  virtual void stream_write(const std::uint8_t* bytes, std::size_t count) = 0;
  // As stream_write, for bytes the screen writer knows to be ASCII (every one
  // below 128), which a console that encodes the stream need not look at.
  virtual void stream_write_ascii(const std::uint8_t* bytes, std::size_t count) { stream_write(bytes, count); }
  // How many bytes the screen writer's next full piece of the byte stream
  // should hold, at most `capacity`: where the stream goes into a file, the
  // console may ask for a piece that ends on a block boundary of the file.
  virtual std::size_t stream_piece(std::size_t capacity) { return capacity; }

  // Sounds the bell (screen mode; in stream mode the writer just sends byte 7).
  virtual void bell() = 0;

  // Output has been produced: the screen writer says so at every line feed on
  // a screen no byte log watches, else at the end of every write statement.
  // The console looks at the clock only now and then, and brings the view up
  // to date if it is due.
  virtual void output_done() = 0;
  // `count` line feeds at once, the whole lines a run scrolled in on a
  // screen no byte log watches: as many output_done calls, which a console
  // may take as one.
  virtual void line_feeds_done(std::size_t count) {
    for (; count > 0; --count) output_done();
  }
  // `count` write statements ended at once, the statements of a block of a
  // run where a byte log watches: as many output_done calls, which a console
  // may take as one.
  virtual void statements_done(std::size_t count) {
    for (; count > 0; --count) output_done();
  }

  // Brings the view fully up to date now.
  virtual void present() = 0;

  // ---- Keyboard ----

  // Blocks for the next key press. Keys typed ahead come first, in order;
  // with none queued, the view is brought up to date before the wait. Returns KeyRead::brk when the break key
  // arrives while waiting (the break flag is then set), KeyRead::ended when
  // the keyboard's input has ended for good (every later call says so again).
  virtual KeyRead read_key(Key& key) = 0;

  // Drops every key typed ahead and not yet read.
  virtual void discard_typeahead() = 0;

  // The colour attribute under the cursor when the program started, as the
  // screen holds it (the blink bit too: the screen writer writes with it off).
  virtual std::uint8_t start_attribute() = 0;

  // ---- End ----

  // Puts all output on the screen (or stream), restores the terminal and ends
  // the program with `status`; when output could not be written, it says so
  // on standard error and a status of 0 becomes 1.
  [[noreturn]] virtual void exit(int status) = 0;
};

}  // namespace platform

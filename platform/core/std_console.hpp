// The console as the series programs meet it: standard input and output as
// text streams, the text screen cleared directly, and one raw key read.
//
// Standard input from a terminal arrives a line at a time through the
// terminal's own line input (echo, editing, Enter). Standard output is
// unbuffered on a terminal and buffered otherwise.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/core/interface.hpp"
#include "platform/core/key.hpp"

namespace platform {

class StdConsole : public Interface {
 public:
  // Whether standard input is a terminal.
  virtual bool input_is_terminal() = 0;

  // Reads the next bytes of standard input into buffer, blocking until at
  // least one is there; a terminal gives at most one line per call. Returns 0
  // once the input has ended. Pending standard output is written out first,
  // so a prompt is always visible to whoever answers it.
  virtual std::size_t read_input(char* buffer, std::size_t size) = 0;

  // Writes text to standard output: at once on a terminal, buffered otherwise.
  // After a write fails the rest of the output is dropped and exit() reports
  // the error; a reader gone ends the program (see StandardOutput).
  virtual void write_output(std::string_view text) = 0;

  // Blanks the whole text screen (every row the terminal has) and puts the
  // cursor at the top left; acts on the terminal itself even when standard
  // output is redirected, and does nothing when there is no terminal.
  virtual void clear_screen() = 0;

  // Standard input is a terminal: waits for one key press and reads it raw,
  // without echo. Ctrl-C is the key 3; a key that sends an escape sequence is
  // consumed whole and delivered as a two-code key. Returns KeyRead::ended
  // when the terminal's input has ended.
  virtual KeyRead wait_key(Key& key) = 0;

  // Writes one line to standard error, "program: what", with the name of the
  // program the console was opened for.
  virtual void report_error(std::string_view what) = 0;

  // Writes out what standard output still holds and ends the program; when
  // output could not be written, it says so on standard error and a status
  // of 0 becomes 1.
  [[noreturn]] virtual void exit(int status) = 0;
};

}  // namespace platform

// The integer programs' reader and writer: whole numbers read from typed
// lines, texts, characters and numbers written in fields of a given width,
// statements checked for the pending input/output error code.
#pragma once

#include <cstdint>
#include <source_location>
#include <string_view>

#include "intcon/console.hpp"
#include "platform/pc_console.hpp"

namespace intcon {

class Io {
 public:
  explicit Io(platform::PcConsole& pc);

  std::int32_t read_number();
  void end_input_line();
  void write_text(std::string_view text, std::int16_t width);
  void write_char(char c, std::int16_t width);
  void write_number(std::int32_t value, std::int16_t width);
  void end_output_line();

  // Ends a statement: its output goes on the screen and the break key is
  // heeded; with an error pending, ends the program with the run-time error
  // message naming the statement at `where`.
  void check_io(std::source_location where = std::source_location::current());
  // Ends an unchecked statement: yields the pending code and resets it.
  std::uint16_t take_io_error();
  [[noreturn]] void end_program(int status);

  // Part of the console layer that the programs call directly.
  void clear_screen();
  std::uint8_t wait_key();

  Console& console() { return console_; }

 private:
  Console console_;
  std::uint16_t io_error_ = 0;
};

}  // namespace intcon

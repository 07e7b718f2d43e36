// The integer programs' reader and writer: whole numbers read from typed
// lines, texts, characters and numbers written in fields of a given width,
// statements checked for the pending input/output error code.
//
// A statement is a run of these operations ended by check_io (checked) or
// take_io_error (unchecked). While an error is pending every read and write
// returns at once, so the rest of a failed statement does nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "intcon/console.hpp"
#include "platform/core/pc_console.hpp"

namespace intcon {

// The code of a malformed number, the only error these programs meet.
inline constexpr std::uint16_t malformed_number = 106;
// The longest number token; the rest of a longer word begins the next token.
inline constexpr std::size_t token_size = 32;

// Converts one whole token: an optional sign, then decimal digits or "$" and
// hexadecimal digits. False for anything malformed or out of range.
bool convert_number(std::string_view token, std::int32_t& value);

// Where a statement's check stands in the program's source. Our own small
// twin of std::source_location, which clang 14 cannot provide with the
// standard library of this system; the builtins behave alike on both compilers.
struct SourceLocation {
  const char* file = "";
  unsigned line = 0;
  constexpr SourceLocation() = default;
  constexpr SourceLocation(const char* file_name, unsigned line_number) : file(file_name), line(line_number) {}
  static constexpr SourceLocation current(const char* file_name = __builtin_FILE(),
                                          unsigned line_number = __builtin_LINE()) {
    return SourceLocation{file_name, line_number};
  }
};

// "<base name of the source file without extension>:<line>".
std::string location_text(const SourceLocation& where);

class Io {
 public:
  explicit Io(platform::PcConsole& pc);

  std::int32_t read_number();
  // read_number for a signed 16-bit variable: a value outside -32768..32767 is
  // refused like a malformed number (code 106, yields 0), since keeping its low
  // 16 bits would turn 40000 notes into -25536 without a word.
  std::int16_t read_number16();
  void end_input_line();
  void write_text(std::string_view text, std::int16_t width);
  void write_char(char c, std::int16_t width) {
    // With an error pending the console holds every write (see set_error).
    if (width > 1) [[unlikely]] {
      write_char_field(c, width);
      return;
    }
    console_.screen_write(static_cast<std::uint8_t>(c));
  }
  void write_number(std::int32_t value, std::int16_t width);
  void end_output_line();

  // `count` statements of write_char(c, 0) and check_io, issued as one run:
  // every byte, cell, wrap and scroll is what the statements one by one would
  // give, a pending error or break key stops the run at its first statement,
  // and a break key that comes during it is heeded within run_block bytes.
  void write_char_statements(char c, std::int32_t count, SourceLocation where = SourceLocation::current());
  static constexpr std::size_t run_block = 65536;

  // Ends a statement: its output goes on the screen and the break key is
  // heeded; with an error pending, ends the program with the run-time error
  // message naming the statement at `where`.
  void check_io(SourceLocation where = SourceLocation::current()) {
    console_.statement_end();
    if (io_error_ != 0) [[unlikely]]
      fail(where.file, where.line);
  }
  // Ends an unchecked statement: yields the pending code and resets it.
  std::uint16_t take_io_error();
  [[noreturn]] void end_program(int status);

  // The screen clear and the key wait of the console layer, which the
  // programs call directly.
  void clear_screen();
  std::uint8_t wait_key();

  // The pending code, for looking at without taking it.
  std::uint16_t io_error() const { return io_error_; }

  Console& console() { return console_; }

 private:
  // Makes the next byte of input available; false at end of input.
  bool have_input();
  // A read failed: the code is pending, and the console holds every write
  // until it is taken.
  void set_error(std::uint16_t code) {
    io_error_ = code;
    console_.hold_output(true);
  }
  void write_blanks(long count);
  void write_char_field(char c, std::int16_t width);
  // The location comes by value so the hot path builds nothing for it.
  [[noreturn]] void fail(const char* file, unsigned line);

  Console console_;
  std::uint16_t io_error_ = 0;
};

}  // namespace intcon

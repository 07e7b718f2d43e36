// The integer programs' reader and writer: whole numbers read from typed
// lines, texts, characters and numbers written in fields of a given width,
// statements checked for the pending input/output error code.
//
// A statement is a run of these operations ended by check_io (checked) or
// take_io_error (unchecked). While an error is pending every read and write
// returns at once, so the rest of a failed statement does nothing.
#pragma once

#include <array>
#include <bit>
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

// The decimal digits of a field, built in place by the writer's fast path.
namespace digits {

// How many decimal digits v has: the bit length gives the count or one more,
// one compare tells which.
inline constexpr std::uint32_t powers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
inline std::size_t count(std::uint32_t v) {
  const auto guess = static_cast<std::size_t>(std::bit_width(v | 1u) * 1233 >> 12);  // 1233 / 4096 ~ log10(2)
  return guess + ((v | 1u) >= powers[guess] ? 1u : 0u);
}

// "00" to "99": two digits for each division.
inline constexpr auto pairs = [] {
  std::array<char, 200> p{};
  for (std::size_t i = 0; i < 100; ++i) {
    p[2 * i] = static_cast<char>('0' + i / 10);
    p[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return p;
}();

// The decimal digits of v, ending at `end`; returns their start. Stored as
// the writer's bytes, so that the writer's own state stays in registers
// (see ScreenWriter::Byte); a number's own buffer takes the same bytes.
template <class Byte>
Byte* put(std::uint32_t v, Byte* end) {
  const auto pair = [&](std::uint32_t two) {
    end -= 2;
    end[0] = Byte(pairs[2 * std::size_t{two}]);
    end[1] = Byte(pairs[2 * std::size_t{two} + 1]);
  };
  while (v >= 100) {
    pair(v % 100);
    v /= 100;
  }
  if (v >= 10)
    pair(v);
  else
    *--end = Byte('0' + v);
  return end;
}

}  // namespace digits

class Io {
 public:
  explicit Io(platform::PcConsole& pc);

  std::int32_t read_number();
  // read_number for a signed 16-bit variable: a value outside -32768..32767 is
  // refused like a malformed number (code 106, yields 0), since keeping its low
  // 16 bits would turn 40000 notes into -25536 without a word.
  std::int16_t read_number16();
  void end_input_line();
  void write_text(std::string_view text, std::int16_t width) {
    if (io_error_ != 0) return;
    if (width > 0 && static_cast<std::size_t>(width) > text.size()) [[unlikely]]
      write_blanks(static_cast<long>(width) - static_cast<long>(text.size()));
    writer_.write_bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  }
  void write_char(char c, std::int16_t width) {
    // With an error pending the console holds every write (see set_error).
    if (width > 1) [[unlikely]] {
      write_char_field(c, width);
      return;
    }
    writer_.screen_write(static_cast<std::uint8_t>(c));
  }
  // A field of up to field_room bytes is built where it goes in the
  // writer's buffer: blanks in one store, then the digits over the last.
  void write_number(std::int32_t value, std::int16_t width) {
    if (io_error_ != 0) return;
    const std::uint32_t v = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    const std::size_t length = digits::count(v) + (value < 0 ? 1u : 0u);  // at most 11
    const std::size_t field =
        width > 0 && static_cast<std::size_t>(width) > length ? static_cast<std::size_t>(width) : length;
    if (field > field_room || !writer_.has_field_room()) [[unlikely]] {
      write_number_slow(value, field, length);
      return;
    }
    ScreenWriter::Byte* const out = writer_.field_start();
    blank_room(out);
    ScreenWriter::Byte* const p = digits::put(v, out + field);
    if (value < 0) p[-1] = ScreenWriter::Byte{'-'};
    writer_.commit_field(field);
  }
  void end_output_line() {
    if (io_error_ != 0) return;
    writer_.screen_write(control::carriage_return);
    writer_.screen_write(control::line_feed);
  }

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
    statement_end();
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
  // The end of a write statement: its output is in the model or the
  // writer's buffer, the view may refresh if it is due, and the break key is
  // heeded.
  void statement_end() {
    writer_.statement_end();
    console_.check_break();
  }
  // Makes the next byte of input available; false at end of input.
  bool have_input();
  // A read failed: the code is pending, and the console holds every write
  // until it is taken.
  void set_error(std::uint16_t code) {
    io_error_ = code;
    writer_.hold_output(true);
  }
  static constexpr std::size_t field_room = ScreenWriter::field_room;
  static void blank_room(ScreenWriter::Byte* out) {
    for (std::size_t i = 0; i < field_room; ++i) out[i] = ScreenWriter::Byte{' '};
  }

  void write_blanks(long count);
  // A short field of a printable byte is built where it goes, as a number's.
  void write_char_field(char c, std::int16_t width) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (io_error_ == 0 && static_cast<std::size_t>(width) <= field_room && byte < 0x80 &&
        !ScreenWriter::is_control(byte)) {
      if (writer_.has_field_room()) [[likely]] {
        ScreenWriter::Byte* const out = writer_.field_start();
        blank_room(out);
        out[width - 1] = ScreenWriter::Byte{byte};
        writer_.commit_field(static_cast<std::size_t>(width));
        return;
      }
    }
    write_char_field_slow(byte, width);
  }
  void write_char_field_slow(std::uint8_t byte, std::int16_t width);
  // A number whose field is too long for the fast path, or finds no room.
  void write_number_slow(std::int32_t value, std::size_t field, std::size_t length);
  // The location comes by value so the hot path builds nothing for it.
  [[noreturn]] void fail(const char* file, unsigned line);

  std::uint16_t io_error_ = 0;
  // The writer every write goes through, and the console around it (the
  // line editor, which echoes through the writer, the keys, the break key).
  ScreenWriter writer_;
  Console console_;
};

}  // namespace intcon

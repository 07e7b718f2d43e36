// The integer programs' reader and writer: number tokens taken from the input
// line buffer, fields written through the screen writer, checked statements
// and the run-time error message.
#include "intcon/io.hpp"

#include <algorithm>

namespace intcon {

namespace {

// A byte of code 26 marks the end of input; it is never consumed.
constexpr std::uint8_t end_of_file = 26;
using control::carriage_return;
using control::line_feed;

// Bytes up to the blank separate tokens; 26 is the end of input instead.
bool is_separator(std::uint8_t b) { return b <= 32 && b != end_of_file; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool convert_number(std::string_view token, std::int32_t& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
    negative = token[i] == '-';
    ++i;
  }
  std::uint32_t v = 0;
  if (i < token.size() && token[i] == '$') {
    ++i;
    if (i == token.size()) return false;
    for (; i < token.size(); ++i) {
      const int d = hex_digit(token[i]);
      if (d < 0) return false;
      if ((v >> 28) != 0) return false;  // a one bit would be shifted out
      v = v << 4 | static_cast<std::uint32_t>(d);
    }
    // The bit pattern is the number, sign applied, with no range check.
    if (negative) v = 0u - v;
  } else {
    if (i == token.size()) return false;
    for (; i < token.size(); ++i) {
      const char c = token[i];
      if (c < '0' || c > '9') return false;
      if (v >= 268435456u) return false;  // the next step could leave 32 bits
      v = v * 10u + static_cast<std::uint32_t>(c - '0');
    }
    if (negative) {
      if (v > 2147483648u) return false;
      v = 0u - v;
    } else if (v > 2147483647u) {
      return false;
    }
  }
  value = static_cast<std::int32_t>(v);
  return true;
}

std::string location_text(const SourceLocation& where) {
  std::string_view file = where.file;
  if (std::size_t slash = file.find_last_of("/\\"); slash != std::string_view::npos) file.remove_prefix(slash + 1);
  if (std::size_t dot = file.rfind('.'); dot != std::string_view::npos) file = file.substr(0, dot);
  return std::string(file) + ':' + std::to_string(where.line);
}

Io::Io(platform::PcConsole& pc) : writer_(pc), console_(pc, writer_) {}

bool Io::have_input() {
  if (console_.has_unread_byte()) return true;
  if (console_.input_ended()) return false;
  console_.read_console_line();
  return console_.has_unread_byte();
}

std::int32_t Io::read_number() {
  if (io_error_ != 0) return 0;
  Console& c = console_;
  // Separators, across as many lines as it takes.
  for (;;) {
    if (!have_input()) return 0;
    const std::uint8_t b = c.next_byte();
    if (b == end_of_file) return 0;
    if (!is_separator(b)) break;
    c.consume_byte();
  }
  // The token; the separator behind it stays in the buffer. Every stored line
  // ends in CR LF, so the token never runs past the end position.
  char token[token_size];
  std::size_t length = 0;
  while (length < token_size && c.has_unread_byte() && c.next_byte() > 32) {
    token[length++] = static_cast<char>(c.next_byte());
    c.consume_byte();
  }
  std::int32_t value = 0;
  if (!convert_number(std::string_view(token, length), value)) {
    set_error(malformed_number);
    return 0;
  }
  return value;
}

std::int16_t Io::read_number16() {
  const std::int32_t value = read_number();
  if (value < INT16_MIN || value > INT16_MAX) {
    set_error(malformed_number);
    return 0;
  }
  return static_cast<std::int16_t>(value);
}

void Io::end_input_line() {
  if (io_error_ != 0) return;
  Console& c = console_;
  for (;;) {
    if (!have_input()) return;
    const std::uint8_t b = c.next_byte();
    if (b == end_of_file) return;
    c.consume_byte();
    if (b == carriage_return) {
      if (c.has_unread_byte() && c.next_byte() == line_feed) c.consume_byte();
      return;
    }
  }
}

void Io::write_blanks(long count) {
  if (count > 0) writer_.write_run(' ', static_cast<std::size_t>(count));
}

void Io::write_char_field_slow(std::uint8_t byte, std::int16_t width) {
  write_blanks(width - 1);
  writer_.screen_write(byte);
}

void Io::write_number_slow(std::int32_t value, std::size_t field, std::size_t length) {
  const std::uint32_t v = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  std::uint8_t text[11];
  std::uint8_t* const p = digits::put(v, text + length);
  if (value < 0) p[-1] = '-';
  write_blanks(static_cast<long>(field - length));
  writer_.write_bytes(text, length);
}

void Io::write_char_statements(char c, std::int32_t count, SourceLocation where) {
  if (count <= 0) return;
  // The first statement alone meets whatever is pending as it would.
  write_char(c, 0);
  check_io(where);
  auto left = static_cast<std::size_t>(count) - 1;
  // A console that must hear of every statement as it comes (a scripted
  // break, exact) takes them one by one.
  if (writer_.every_statement()) {
    for (; left > 0; --left) {
      write_char(c, 0);
      check_io(where);
    }
    return;
  }
  // Nothing in a write sets an error, so the rest are the same statement; a
  // block's statement ends are told together (a byte log's pace), after its
  // bytes.
  while (left > 0) {
    const std::size_t n = std::min(left, run_block);
    writer_.write_run(static_cast<std::uint8_t>(c), n);
    writer_.statement_ends(n);
    console_.check_break();
    if (io_error_ != 0) [[unlikely]]
      fail(where.file, where.line);
    left -= n;
  }
}

std::uint16_t Io::take_io_error() {
  statement_end();
  const std::uint16_t code = io_error_;
  io_error_ = 0;
  writer_.hold_output(false);
  return code;
}

void Io::fail(const char* file, unsigned line) {
  const unsigned code = io_error_;
  writer_.hold_output(false);  // the message is the one write that goes out
  std::string message = "Runtime error ";
  message += static_cast<char>('0' + code / 100 % 10);
  message += static_cast<char>('0' + code / 10 % 10);
  message += static_cast<char>('0' + code % 10);
  message += " at ";
  message += location_text(SourceLocation{file, line});
  message += ".\r\n";
  for (char ch : message) writer_.screen_write(static_cast<std::uint8_t>(ch));
  console_.exit(static_cast<int>(code));
}

void Io::end_program(int status) { console_.exit(status); }

void Io::clear_screen() { console_.clear_screen(); }

std::uint8_t Io::wait_key() { return console_.wait_key(); }

}  // namespace intcon

// Fuzzes read_number: arbitrary bytes are typed as keys on a scripted console
// whose screen is a byte stream, and every number read is checked against a
// plain reference reading of the token it consumed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "intcon/io.hpp"
#include "platform/core/scripted.hpp"

namespace {

// The token's value by the number syntax, done the slow and obvious way:
// leading zeros dropped, then at most 10 decimal or 8 hexadecimal digits
// left, worked out in 64 bits and range-checked there.
bool reference_value(std::string_view t, std::int32_t& out) {
  std::size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  const bool hex = i < t.size() && t[i] == '$';
  if (hex) ++i;
  if (i == t.size()) return false;
  for (std::size_t k = i; k < t.size(); ++k) {
    const char c = t[k];
    const bool digit = (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
    if (!digit) return false;
  }
  while (i + 1 < t.size() && t[i] == '0') ++i;
  if (t.size() - i > (hex ? 8u : 10u)) return false;
  std::uint64_t v = 0;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    const unsigned d = c <= '9' ? static_cast<unsigned>(c - '0') : static_cast<unsigned>((c | 0x20) - 'a' + 10);
    v = v * (hex ? 16u : 10u) + d;
  }
  if (hex) {
    // The 32-bit pattern is the number; the sign negates it modulo 2^32.
    const auto bits = static_cast<std::uint32_t>(v);
    out = static_cast<std::int32_t>(negative ? 0u - bits : bits);
    return true;
  }
  if (negative ? v > 2147483648u : v > 2147483647u) return false;
  const auto magnitude = static_cast<std::int64_t>(v);
  out = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return true;
}

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::ScriptedPcConsole pc(platform::ScriptedPcConsole::Output::stream);
  pc.type(std::string_view(reinterpret_cast<const char*>(data), size));
  intcon::Io io(pc);
  intcon::Console& c = io.console();
  for (;;) {
    const int reads_before = pc.key_reads;
    const int pos_before = c.read_pos();
    const std::int32_t value = io.read_number();
    const std::uint16_t code = io.take_io_error();
    if (c.input_ended()) {
      check(value == 0 && code == 0);
      break;
    }
    // The token lies behind the separators skipped from where the read
    // began, or from the start of the buffer if a new line was typed.
    int start = pc.key_reads != reads_before ? 0 : pos_before;
    const int read_pos = c.read_pos();
    const std::string_view held = c.held_line();
    check(read_pos <= c.end_pos() && c.end_pos() <= intcon::Console::buffer_size);
    while (start < read_pos && static_cast<std::uint8_t>(held[static_cast<std::size_t>(start)]) <= 32) ++start;
    check(start < read_pos && read_pos - start <= static_cast<int>(intcon::token_size));
    const std::string_view token =
        held.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(read_pos - start));
    for (char ch : token) check(static_cast<std::uint8_t>(ch) > 32);
    std::int32_t expected = 0;
    if (reference_value(token, expected)) {
      check(code == 0 && value == expected);
    } else {
      check(code == intcon::malformed_number && value == 0);
    }
  }
  return 0;
}

// The series console frame: screen clear, result line, final key wait.
#include "series/frame.hpp"

#include <charconv>
#include <cstdint>

#include "platform/core/key.hpp"
#include "series/extended.hpp"

namespace series {

Frame::Frame(platform::StdConsole& console) : console_(console), input_(console) {}

void Frame::clear_screen() { console_.clear_screen(); }

void Frame::result_line(float result, float eps) {
  std::string line = "Suma ";
  line += six_decimals(result);
  line += " z dokladnoscia ";
  line += six_decimals(eps);
  console_.write_output(line);
}

void Frame::wait_key() {
  if (console_.input_is_terminal()) {
    // One raw key; a key with an escape sequence is consumed whole by the
    // console, and an ended terminal input simply ends the wait.
    platform::Key key;
    (void)console_.wait_key(key);
    return;
  }
  // Piped or redirected input: the key is the next byte, or nothing at all
  // once the input has run out.
  (void)input_.get();
}

std::string six_decimals(float value) {
  // Every 32-bit float times 10^6 is exact in the extended format (24 + 20
  // significant bits), so the only rounding is the one to a whole number.
  const Extended scaled = Extended::from_double(static_cast<double>(value)) * Extended::from_int(1000000);
  std::int64_t units = scaled.to_int64_nearest_even();
  // Never a sign: the numbers written are never negative, and a negative zero
  // (harmsum's accuracy typed as -0) is written as zero.
  std::uint64_t magnitude = units < 0 ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);

  char digits[20];  // the most a 64-bit number has
  const char* const end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
  // At least seven digits, so that one stands before the point.
  const auto n = static_cast<std::size_t>(end - digits);
  std::string text(n < 7 ? 7 - n : 0, '0');
  text.append(digits, n);
  text.insert(text.size() - 6, 1, '.');
  return text;
}

}  // namespace series

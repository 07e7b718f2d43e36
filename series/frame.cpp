// The series console frame: screen clear, result line, final key wait.
#include "series/frame.hpp"

#include <cstdint>

#include "platform/key.hpp"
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

  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0 || n < 7);

  std::string text;
  text.reserve(static_cast<std::size_t>(n) + 1);
  while (n > 6) text += digits[--n];
  text += '.';
  while (n > 0) text += digits[--n];
  return text;
}

}  // namespace series

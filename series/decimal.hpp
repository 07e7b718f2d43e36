// Decimal numbers as the series programs read them: the first 18
// significant digits of the number, and their exact value rounded once to
// the extended format, then to a 32-bit float.
#pragma once

#include <cstdint>
#include <string_view>

#include "series/extended.hpp"

namespace series {

// Digit counts and exponents grow by one digit per input byte; they stop
// growing here, far beyond any power of ten that can matter and far below
// where the sums formed with them could overflow.
inline constexpr std::int64_t count_limit = std::int64_t{1} << 60;

inline void count_up(std::int64_t& n) {
  if (n < count_limit) ++n;
}

// The significant digits of a number, fed one at a time: leading zeros are
// skipped, the first 18 others kept as a whole number (below 10^18, so it
// fits 64 bits), and those after them dropped, not rounded, but counted,
// since their places still count toward the power of ten.
class SignificantDigits {
 public:
  static constexpr int kept_limit = 18;

  void add(int digit) {
    if (kept_ == 0 && digit == 0) return;
    if (kept_ < kept_limit) {
      value_ = value_ * 10 + static_cast<std::uint64_t>(digit);
      ++kept_;
    } else {
      count_up(dropped_);
    }
  }

  std::uint64_t value() const { return value_; }
  std::int64_t dropped() const { return dropped_; }

 private:
  std::uint64_t value_ = 0;
  int kept_ = 0;
  std::int64_t dropped_ = 0;
};

// The value digits * 10^power_of_ten rounded once to the extended format.
// All-zero digits give a zero of the given sign. Powers of ten are first
// cut to the range where a float result can be finite and nonzero (about
// 10^-80 to 10^50 in all), so beyond it the extended value is only as large
// or as small as the float needs.
Extended decimal_to_extended(bool negative, const SignificantDigits& digits, std::int64_t power_of_ten);

// That value rounded to a 32-bit float, except that a magnitude below the
// smallest subnormal (2^-149) gives zero of the given sign.
float decimal_to_float(bool negative, const SignificantDigits& digits, std::int64_t power_of_ten);

// The same from a string of decimal digits, leading zeros and digits beyond
// the 18th included.
Extended decimal_to_extended(bool negative, std::string_view digits, std::int64_t power_of_ten);
float decimal_to_float(bool negative, std::string_view digits, std::int64_t power_of_ten);

}  // namespace series

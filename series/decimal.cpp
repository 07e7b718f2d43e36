// The exact conversion of a decimal number to the extended format: the
// digits times a power of ten, formed in a big whole number (multiplied, or
// divided with a remainder), and rounded once by the format's own rounding.
#include "series/decimal.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

namespace series {

namespace {

// Powers of ten beyond these give infinity or zero whatever the digits: the
// digits lie in [1, 10^18), so 10^51 and up is above 2^128, and 10^18 * 10^-81
// is far below half the smallest subnormal, 2^-150. Clamping to them never
// changes a result and keeps the big numbers below small.
constexpr std::int64_t largest_power = 50;
constexpr std::int64_t smallest_power = -80;

// An unsigned whole number of fixed width, enough for 10^18 * 10^50 and for
// the 10^18 * 2^s / 10^80 of the division below (under 340 bits).
class BigUint {
 public:
  static constexpr int limbs = 16;  // 512 bits

  explicit BigUint(std::uint64_t v = 0) {
    w_[0] = static_cast<std::uint32_t>(v);
    w_[1] = static_cast<std::uint32_t>(v >> 32);
  }

  void multiply(std::uint32_t m) {
    std::uint64_t carry = 0;
    for (auto& limb : w_) {
      const std::uint64_t t = std::uint64_t{limb} * m + carry;
      limb = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
  }

  void shift_left(int n) {
    const int whole = n / 32;
    const int part = n % 32;
    for (int i = limbs - 1; i >= 0; --i) {
      std::uint64_t v = 0;
      if (i - whole >= 0) v = std::uint64_t{w_[index(i - whole)]} << part;
      if (part != 0 && i - whole - 1 >= 0) v |= w_[index(i - whole - 1)] >> (32 - part);
      w_[index(i)] = static_cast<std::uint32_t>(v);
    }
  }

  int bit_length() const {
    for (int i = limbs - 1; i >= 0; --i) {
      if (w_[index(i)] != 0) return i * 32 + static_cast<int>(std::bit_width(w_[index(i)]));
    }
    return 0;
  }

  bool bit(int n) const { return (w_[index(n / 32)] >> (n % 32)) & 1U; }

  void set_bit(int n) { w_[index(n / 32)] |= std::uint32_t{1} << (n % 32); }

  // Whether any bit below position n is set.
  bool any_below(int n) const {
    for (int i = 0; i < n / 32; ++i) {
      if (w_[index(i)] != 0) return true;
    }
    return n % 32 != 0 && (w_[index(n / 32)] & ((std::uint32_t{1} << (n % 32)) - 1)) != 0;
  }

  // The 64 bits from position n upwards.
  std::uint64_t bits_from(int n) const {
    std::uint64_t v = 0;
    for (int i = 63; i >= 0; --i) {
      v <<= 1;
      if (n + i < limbs * 32 && bit(n + i)) v |= 1;
    }
    return v;
  }

  bool is_zero() const { return bit_length() == 0; }

  friend bool operator>=(const BigUint& a, const BigUint& b) {
    for (int i = limbs - 1; i >= 0; --i) {
      if (a.w_[index(i)] != b.w_[index(i)]) return a.w_[index(i)] > b.w_[index(i)];
    }
    return true;
  }

  void subtract(const BigUint& b) {
    std::int64_t borrow = 0;
    for (int i = 0; i < limbs; ++i) {
      std::int64_t t = std::int64_t{w_[index(i)]} - b.w_[index(i)] - borrow;
      borrow = t < 0 ? 1 : 0;
      if (t < 0) t += std::int64_t{1} << 32;
      w_[index(i)] = static_cast<std::uint32_t>(t);
    }
  }

 private:
  static std::size_t index(int i) { return static_cast<std::size_t>(i); }
  std::array<std::uint32_t, limbs> w_{};
};

// floor(a / b), leaving the remainder in a; b must not be zero.
BigUint divide(BigUint& a, const BigUint& b) {
  BigUint q;
  for (int i = a.bit_length() - b.bit_length(); i >= 0; --i) {
    BigUint t = b;
    t.shift_left(i);
    if (a >= t) {
      a.subtract(t);
      q.set_bit(i);
    }
  }
  return q;
}

// n * 2^exponent, plus a little more when `inexact`, rounded once to the
// extended format: its top 128 bits, those below them and `inexact` ORed
// into the lowest. When inexact, n has more than 66 bits.
Extended to_extended(bool negative, const BigUint& n, bool inexact, int exponent) {
  const int shift = std::max(n.bit_length() - 128, 0);
  wide::U128 top{n.bits_from(shift + 64), n.bits_from(shift)};
  if (inexact || n.any_below(shift)) top.lo |= 1U;
  return Extended::from_parts(negative, top, exponent + shift);
}

// Adds without overflowing: the sum saturates at the int64 limits.
std::int64_t add_saturated(std::int64_t a, std::int64_t b) {
  if (b > 0 && a > std::numeric_limits<std::int64_t>::max() - b) {
    return std::numeric_limits<std::int64_t>::max();
  }
  if (b < 0 && a < std::numeric_limits<std::int64_t>::min() - b) {
    return std::numeric_limits<std::int64_t>::min();
  }
  return a + b;
}

SignificantDigits significant(std::string_view digits) {
  SignificantDigits d;
  for (char c : digits) d.add(c - '0');
  return d;
}

}  // namespace

Extended decimal_to_extended(bool negative, const SignificantDigits& digits, std::int64_t power_of_ten) {
  if (digits.value() == 0) return Extended::from_float(negative ? -0.0f : 0.0f);

  const std::int64_t k = std::clamp(add_saturated(power_of_ten, digits.dropped()), smallest_power, largest_power);
  BigUint n(digits.value());
  if (k >= 0) {
    for (std::int64_t i = 0; i < k; ++i) n.multiply(10);
    return to_extended(negative, n, false, 0);
  }
  BigUint divisor(1);
  for (std::int64_t i = 0; i < -k; ++i) divisor.multiply(10);
  // Scale the digits up so that the quotient has at least 67 bits: the 64 kept,
  // the round bit, and more below it; the remainder tells the rest.
  const int s = 67 + divisor.bit_length() - n.bit_length();
  n.shift_left(s);
  const BigUint q = divide(n, divisor);
  return to_extended(negative, q, !n.is_zero(), -s);
}

float decimal_to_float(bool negative, const SignificantDigits& digits, std::int64_t power_of_ten) {
  const Extended value = decimal_to_extended(negative, digits, power_of_ten);
  // Below the smallest subnormal the reader gives zero, even where rounding
  // to nearest would go up to it. No decimal of 18 digits lies so close
  // below 2^-149 that its extended value reaches it, so testing the
  // extended value is testing the number typed.
  const Extended smallest = Extended::from_float(std::numeric_limits<float>::denorm_min());
  if (value < smallest && -value < smallest) return negative ? -0.0f : 0.0f;
  return value.to_float();
}

Extended decimal_to_extended(bool negative, std::string_view digits, std::int64_t power_of_ten) {
  return decimal_to_extended(negative, significant(digits), power_of_ten);
}

float decimal_to_float(bool negative, std::string_view digits, std::int64_t power_of_ten) {
  return decimal_to_float(negative, significant(digits), power_of_ten);
}

}  // namespace series

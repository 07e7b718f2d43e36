// The accuracy dialogue, the number reader and the decimal-to-float
// conversion of the series programs.
#include "series/accuracy.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <string>

namespace series {

namespace {

// ---- Exact decimal to extended conversion ----

// Only the first 18 significant digits of a number count: below 10^18, so
// they always fit a 64-bit whole number.
constexpr std::size_t significant_digits = 18;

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

// The nonzero value (n + f) * 2^exponent, 0 <= f < 1 and f > 0 exactly when
// `inexact`, rounded to 64 significant bits, ties to even. When inexact, n
// must have more than 64 bits, so that the round bit lies within n.
Extended round_to_extended(bool negative, const BigUint& n, bool inexact, int exponent) {
  const int shift = n.bit_length() - 64;
  if (shift <= 0) {
    return Extended::from_parts(negative, n.bits_from(0), exponent);
  }
  std::uint64_t significand = n.bits_from(shift);
  const bool round = n.bit(shift - 1);
  const bool sticky = inexact || n.any_below(shift - 1);
  int scale = shift;
  if (round && (sticky || (significand & 1U) != 0)) {
    ++significand;
    if (significand == 0) {  // carried out of 64 bits: 2^64 = 2^63 * 2
      significand = std::uint64_t{1} << 63;
      ++scale;
    }
  }
  return Extended::from_parts(negative, significand, exponent + scale);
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

// ---- Number syntax ----

bool is_white_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Digit counts and exponents grow by one digit per input byte; they stop
// growing here, far beyond any power of ten that can matter and far below
// where the sums formed with them could overflow.
constexpr std::int64_t count_limit = std::int64_t{1} << 60;

void count_up(std::int64_t& n) {
  if (n < count_limit) ++n;
}

float signed_infinity(bool negative) {
  return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
}

constexpr std::string_view prompt = "Podaj dokladnosc: ";

}  // namespace

Extended decimal_to_extended(bool negative, std::string_view digits, std::int64_t power_of_ten) {
  std::uint64_t d = 0;
  std::size_t used = 0;
  std::int64_t dropped = 0;
  for (char c : digits) {
    if (used == 0 && c == '0') continue;
    if (used < significant_digits) {
      d = d * 10 + static_cast<std::uint64_t>(c - '0');
      ++used;
    } else {
      count_up(dropped);
    }
  }
  if (d == 0) return Extended::from_float(negative ? -0.0f : 0.0f);

  const std::int64_t k = std::clamp(add_saturated(power_of_ten, dropped), smallest_power, largest_power);
  BigUint n(d);
  if (k >= 0) {
    for (std::int64_t i = 0; i < k; ++i) n.multiply(10);
    return round_to_extended(negative, n, false, 0);
  }
  BigUint divisor(1);
  for (std::int64_t i = 0; i < -k; ++i) divisor.multiply(10);
  // Scale the digits up so that the quotient has at least 67 bits: the 64 kept,
  // the round bit, and more below it; the remainder tells the rest.
  const int s = 67 + divisor.bit_length() - n.bit_length();
  n.shift_left(s);
  const BigUint q = divide(n, divisor);
  return round_to_extended(negative, q, !n.is_zero(), -s);
}

float decimal_to_float(bool negative, std::string_view digits, std::int64_t power_of_ten) {
  const Extended value = decimal_to_extended(negative, digits, power_of_ten);
  // Below the smallest subnormal the reader gives zero, even where rounding
  // to nearest would go up to it. No decimal of 18 digits lies so close
  // below 2^-149 that its extended value reaches it, so testing the
  // extended value is testing the number typed.
  const Extended smallest = Extended::from_float(std::numeric_limits<float>::denorm_min());
  if (value < smallest && -value < smallest) return negative ? -0.0f : 0.0f;
  return value.to_float();
}

std::int16_t read_float(StdinReader& input, float& value) {
  int c = input.get();
  while (is_white_space(c)) c = input.get();
  if (c < 0) return -1;

  bool negative = false;
  bool explicit_sign = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    explicit_sign = true;
    c = input.get();
  }

  // INF and NAN stand only right after a sign, in capitals, spelt out whole.
  if (explicit_sign && (c == 'I' || c == 'N')) {
    const bool infinity = c == 'I';
    for (char expected : std::string_view(infinity ? "NF" : "AN")) {
      if (input.get() != static_cast<unsigned char>(expected)) {
        input.unget();
        return 0;
      }
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    value = infinity ? signed_infinity(negative) : (negative ? -nan : nan);
    return 1;
  }

  // The digits, with at most one point among them. Only the first
  // significant ones are kept; the others are counted.
  char digits[significant_digits];
  std::size_t kept = 0;
  std::int64_t dropped = 0;   // significant digits beyond those kept
  std::int64_t fraction = 0;  // digits after the point
  bool point = false;
  bool any_digit = false;
  for (;; c = input.get()) {
    if (is_digit(c)) {
      any_digit = true;
      if (point) count_up(fraction);
      if (kept == 0 && c == '0') continue;
      if (kept < significant_digits) {
        digits[kept++] = static_cast<char>(c);
      } else {
        count_up(dropped);
      }
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!any_digit) {
    input.unget();
    return 0;
  }

  // The exponent: any number of digits, saturating; an "e" without digits
  // stands for 0 and is used up with its sign.
  std::int64_t exponent = 0;
  if (c == 'e' || c == 'E') {
    c = input.get();
    bool exponent_negative = false;
    if (c == '+' || c == '-') {
      exponent_negative = c == '-';
      c = input.get();
    }
    for (; is_digit(c); c = input.get()) {
      if (exponent < count_limit / 10) exponent = exponent * 10 + (c - '0');
    }
    if (exponent_negative) exponent = -exponent;
  }
  input.unget();

  value = decimal_to_float(negative, std::string_view(digits, kept), exponent - fraction + dropped);
  return 1;
}

void discard_pending_input(StdinReader& input) { input.discard_line(); }

float read_accuracy(platform::StdConsole& console, StdinReader& input, float lower_bound,
                    std::string_view program) {
  float eps = 2.0f;
  for (;;) {
    console.write_output(prompt);
    float value = 0.0f;
    const std::int16_t b = read_float(input, value);
    if (b == 1) eps = value;
    discard_pending_input(input);
    if (b != 1) eps = 2.0f;
    if (b == -1) {
      // Asking again would only write the prompt without end.
      std::string message(program);
      if (!message.empty()) message += ": ";
      message += "no accuracy given before the end of input";
      console.report_error(message);
      console.exit(1);
    }
    // Upper test first. A NaN cannot be ordered: it fails the test like a
    // value above 1 and is asked for again.
    if (!(eps <= 1.0f)) continue;
    if (eps < lower_bound) continue;
    return eps;
  }
}

}  // namespace series

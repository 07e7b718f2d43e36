// A slow, plainly correct model of the series programs' number reader, for
// checking the real one: the input model (CR removed, byte 26 ends it), the
// number syntax on a whole string, and the conversion of a decimal number by
// exact big-integer arithmetic: the exact value rounded to 64 significant bits
// by comparing the remainder with the halfway point, then to a 32-bit float
// by comparing with the halfway point between its float neighbours.
//
// It shares no code with the reader: arbitrary-size integers, every digit
// kept, no early truncation beyond the 18-digit rule, no sticky bits.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "series/accuracy.hpp"

namespace reference_decimal {

// ---- Arbitrary-size unsigned integers, little-endian 32-bit digits ----

struct Nat {
  std::vector<std::uint32_t> d;  // no leading zero digits; empty is 0

  Nat() = default;
  explicit Nat(std::uint64_t v) {
    while (v != 0) {
      d.push_back(static_cast<std::uint32_t>(v));
      v >>= 32;
    }
  }

  void trim() {
    while (!d.empty() && d.back() == 0) d.pop_back();
  }

  bool is_zero() const { return d.empty(); }

  std::size_t bits() const {
    if (d.empty()) return 0;
    std::size_t n = (d.size() - 1) * 32;
    for (std::uint32_t top = d.back(); top != 0; top >>= 1) ++n;
    return n;
  }

  bool bit(std::size_t i) const {
    const std::size_t k = i / 32;
    return k < d.size() && ((d[k] >> (i % 32)) & 1U) != 0;
  }
};

inline int compare(const Nat& a, const Nat& b) {
  if (a.d.size() != b.d.size()) return a.d.size() < b.d.size() ? -1 : 1;
  for (std::size_t i = a.d.size(); i-- > 0;) {
    if (a.d[i] != b.d[i]) return a.d[i] < b.d[i] ? -1 : 1;
  }
  return 0;
}

inline Nat times_small(const Nat& a, std::uint32_t m) {
  Nat r;
  r.d.reserve(a.d.size() + 1);
  std::uint64_t carry = 0;
  for (std::uint32_t x : a.d) {
    const std::uint64_t t = std::uint64_t{x} * m + carry;
    r.d.push_back(static_cast<std::uint32_t>(t));
    carry = t >> 32;
  }
  if (carry != 0) r.d.push_back(static_cast<std::uint32_t>(carry));
  r.trim();
  return r;
}

inline Nat plus_small(const Nat& a, std::uint32_t v) {
  Nat r = a;
  std::uint64_t carry = v;
  for (std::size_t i = 0; carry != 0; ++i) {
    if (i == r.d.size()) r.d.push_back(0);
    const std::uint64_t t = std::uint64_t{r.d[i]} + carry;
    r.d[i] = static_cast<std::uint32_t>(t);
    carry = t >> 32;
  }
  return r;
}

// a * 2^n: whole digits first, then the remaining bits.
inline Nat shifted_up(Nat a, std::size_t n) {
  if (a.is_zero()) return a;
  a.d.insert(a.d.begin(), n / 32, 0);
  for (std::size_t i = 0; i < n % 32; ++i) a = times_small(a, 2);
  return a;
}

// a - b; a >= b.
inline Nat minus(const Nat& a, const Nat& b) {
  Nat r = a;
  std::int64_t borrow = 0;
  for (std::size_t i = 0; i < r.d.size(); ++i) {
    std::int64_t t = std::int64_t{r.d[i]} - borrow - (i < b.d.size() ? std::int64_t{b.d[i]} : 0);
    borrow = 0;
    if (t < 0) {
      t += std::int64_t{1} << 32;
      borrow = 1;
    }
    r.d[i] = static_cast<std::uint32_t>(t);
  }
  r.trim();
  return r;
}

// Schoolbook binary long division, one quotient bit at a time from the top:
// the remainder doubles and takes the next bit of a; where it reaches b, b
// is taken off and the quotient bit is 1.
inline void divide(const Nat& a, const Nat& b, Nat& q, Nat& r) {
  q = Nat();
  q.d.assign(a.d.size(), 0);
  r = Nat();
  for (std::size_t i = a.bits(); i-- > 0;) {
    r = times_small(r, 2);
    if (a.bit(i)) r = plus_small(r, 1);
    if (compare(r, b) >= 0) {
      r = minus(r, b);
      q.d[i / 32] |= std::uint32_t{1} << (i % 32);
    }
  }
  q.trim();
}

inline Nat power_of_ten(std::int64_t n) {
  Nat p(1);
  for (std::int64_t i = 0; i < n; ++i) p = times_small(p, 10);
  return p;
}

inline std::uint64_t to_u64(const Nat& a) {
  std::uint64_t v = 0;
  for (std::size_t i = std::min<std::size_t>(a.d.size(), 2); i-- > 0;) v = (v << 32) | a.d[i];
  return v;
}

// a / m, leaving the remainder in `rest`.
inline Nat divided_small(const Nat& a, std::uint32_t m, std::uint32_t& rest) {
  Nat q;
  q.d.resize(a.d.size());
  std::uint64_t r = 0;
  for (std::size_t i = a.d.size(); i-- > 0;) {
    const std::uint64_t t = (r << 32) | a.d[i];
    q.d[i] = static_cast<std::uint32_t>(t / m);
    r = t % m;
  }
  q.trim();
  rest = static_cast<std::uint32_t>(r);
  return q;
}

// The decimal digits of a (none for 0).
inline std::string to_decimal(Nat a) {
  std::string s;
  while (!a.is_zero()) {
    std::uint32_t digit = 0;
    a = divided_small(a, 10, digit);
    s.insert(s.begin(), static_cast<char>('0' + digit));
  }
  return s;
}

// The exact decimal form of m * 2^e: digits and the power of ten they are
// multiplied by (2^-n = 5^n * 10^-n).
inline std::string exact_decimal(std::uint64_t m, std::int64_t e, std::int64_t& power) {
  Nat n(m);
  if (e >= 0) {
    n = shifted_up(n, static_cast<std::size_t>(e));
    power = 0;
  } else {
    for (std::int64_t i = 0; i < -e; ++i) n = times_small(n, 5);
    power = e;
  }
  return to_decimal(n);
}

// ---- The conversion ----

inline float signed_zero(bool negative) { return negative ? -0.0f : 0.0f; }
inline float signed_infinity(bool negative) {
  return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
}

// q * 2^e (q exactly 64 bits wide) rounded to the nearest 32-bit float, ties
// to even, subnormals and overflow included; a magnitude below the smallest
// subnormal is zero.
inline float dyadic_to_float(bool negative, std::uint64_t q, std::int64_t e) {
  // The float grid around the value: 24 bits below its top bit, never finer
  // than the subnormal spacing 2^-149.
  const std::int64_t top = e + 63;
  // Below 2^-149 the reader gives zero, not the nearest float.
  if (top < -149) return signed_zero(negative);
  const std::int64_t unit = std::max<std::int64_t>(top - 23, -149);
  // value / 2^unit = q / 2^(unit - e); unit - e >= 40 always.
  const std::int64_t shift = unit - e;
  std::uint64_t m = shift >= 64 ? 0 : q >> shift;
  const std::uint64_t below = shift >= 64 ? q : q - (m << shift);
  // Compare the part below the grid with half a grid step, exactly.
  const Nat twice_below = times_small(Nat(below), 2);
  const Nat step = shifted_up(Nat(1), static_cast<std::size_t>(shift));
  const int c = compare(twice_below, step);
  if (c > 0 || (c == 0 && (m & 1U) != 0)) ++m;
  if (m == 0) return signed_zero(negative);
  // m * 2^unit; m <= 2^24. At or above 2^128 it is infinity.
  if (static_cast<double>(m) * std::ldexp(1.0, static_cast<int>(unit)) >= std::ldexp(1.0, 128)) {
    return signed_infinity(negative);
  }
  const float magnitude = std::ldexp(static_cast<float>(m), static_cast<int>(unit));
  return negative ? -magnitude : magnitude;
}

// The value digits * 10^power, taken from the first 18 significant digits,
// rounded to 64 significant bits (ties to even): sig * 2^e with sig exactly
// 64 bits wide. Beyond the powers of ten where every float result is zero or
// infinity it only says which.
enum class Kind { zero, finite, infinite };

inline Kind round_to_64_bits(std::string_view all_digits, std::int64_t power, std::uint64_t& sig, std::int64_t& e) {
  std::string significant(all_digits.substr(std::min(all_digits.find_first_not_of('0'), all_digits.size())));
  if (significant.empty()) return Kind::zero;
  if (significant.size() > 18) {
    const auto dropped = static_cast<std::int64_t>(significant.size() - 18);
    power = power > std::numeric_limits<std::int64_t>::max() - dropped ? std::numeric_limits<std::int64_t>::max()
                                                                       : power + dropped;
    significant.resize(18);
  }
  // 1 <= digits < 10^18: with a power above 100 the value is above 10^100,
  // far beyond any float; below -100 it is under 10^-82, far below half the
  // smallest subnormal (about 7e-46).
  if (power > 100) return Kind::infinite;
  if (power < -100) return Kind::zero;

  Nat num;
  for (char c : significant) num = plus_small(times_small(num, 10), static_cast<std::uint32_t>(c - '0'));
  Nat den(1);
  if (power >= 0) {
    for (std::int64_t i = 0; i < power; ++i) num = times_small(num, 10);
  } else {
    den = power_of_ten(-power);
  }

  // Find e with 2^63 <= num / (den * 2^e) < 2^64, starting from the bit
  // lengths and correcting by exact comparison.
  e = static_cast<std::int64_t>(num.bits()) - static_cast<std::int64_t>(den.bits()) - 63;
  auto scaled = [&](std::int64_t ee, Nat& n, Nat& dd) {
    n = ee < 0 ? shifted_up(num, static_cast<std::size_t>(-ee)) : num;
    dd = ee > 0 ? shifted_up(den, static_cast<std::size_t>(ee)) : den;
  };
  const Nat low = shifted_up(Nat(1), 63);
  const Nat high = shifted_up(Nat(1), 64);
  Nat n;
  Nat dd;
  Nat q;
  Nat r;
  for (;;) {
    scaled(e, n, dd);
    divide(n, dd, q, r);
    if (compare(q, low) < 0) {
      --e;
    } else if (compare(q, high) >= 0) {
      ++e;
    } else {
      break;
    }
  }
  // Round to nearest, ties to even, by comparing twice the remainder with the divisor.
  sig = to_u64(q);
  const int c = compare(times_small(r, 2), dd);
  if (c > 0 || (c == 0 && (sig & 1U) != 0)) {
    if (sig == std::numeric_limits<std::uint64_t>::max()) {
      sig = std::uint64_t{1} << 63;
      ++e;
    } else {
      ++sig;
    }
  }
  return Kind::finite;
}

// The value rounded to 64 significant bits, then to a 32-bit float.
inline float convert(bool negative, std::string_view all_digits, std::int64_t power) {
  std::uint64_t sig = 0;
  std::int64_t e = 0;
  switch (round_to_64_bits(all_digits, power, sig, e)) {
    case Kind::zero: return signed_zero(negative);
    case Kind::infinite: return signed_infinity(negative);
    case Kind::finite: break;
  }
  return dyadic_to_float(negative, sig, e);
}

// ---- The input model and the syntax ----

// The text the reader sees: carriage returns removed, nothing from a byte 26 on.
inline std::string input_model(std::string_view raw) {
  std::string text;
  for (char c : raw) {
    if (c == 26) break;
    if (c != '\r') text += c;
  }
  return text;
}

struct Read {
  series::FloatRead result = series::FloatRead::no_number;  // as read_float gives it
  float value = 0.0f;                                       // when a number
  std::size_t next = 0;                                     // index of the first character still pending
};

// One read_float on `text` (already through input_model) from index `at`.
inline Read read_number(std::string_view text, std::size_t at = 0) {
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  auto at_end = [&](std::size_t i) { return i >= text.size(); };

  Read r;
  std::size_t i = at;
  while (!at_end(i) && is_space(text[i])) ++i;
  if (at_end(i)) {
    r.result = series::FloatRead::end_of_input;
    r.next = i;
    return r;
  }
  bool negative = false;
  bool sign = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    sign = true;
    ++i;
  }
  if (sign && !at_end(i) && (text[i] == 'I' || text[i] == 'N')) {
    const std::string_view word = text[i] == 'I' ? "INF" : "NAN";
    for (std::size_t k = 1; k < 3; ++k) {
      if (at_end(i + k) || text[i + k] != word[k]) {
        r.next = i + k;
        return r;  // no number; the offending character stays pending
      }
    }
    r.result = series::FloatRead::number;
    r.next = i + 3;
    if (word == "INF") {
      r.value = signed_infinity(negative);
    } else {
      r.value = negative ? -std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::quiet_NaN();
    }
    return r;
  }
  std::string digits;
  std::int64_t after_point = 0;
  bool point = false;
  while (!at_end(i)) {
    if (is_digit(text[i])) {
      digits += text[i];
      if (point) ++after_point;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
    ++i;
  }
  if (digits.empty()) {
    r.next = i;
    return r;
  }
  std::int64_t exponent = 0;
  if (!at_end(i) && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool exponent_negative = false;
    if (!at_end(i) && (text[i] == '+' || text[i] == '-')) {
      exponent_negative = text[i] == '-';
      ++i;
    }
    while (!at_end(i) && is_digit(text[i])) {
      exponent = std::min<std::int64_t>(exponent * 10 + (text[i] - '0'), 1'000'000'000'000);
      ++i;
    }
    if (exponent_negative) exponent = -exponent;
  }
  r.result = series::FloatRead::number;
  r.next = i;
  r.value = convert(negative, digits, exponent - after_point);
  return r;
}

}  // namespace reference_decimal

// The extended format: a sign, a 15-bit exponent and a 64-bit significand with
// an explicit leading bit, rounded to nearest with ties to even after every
// operation. All arithmetic of the series programs is done in it; every store
// into a variable rounds to a 32-bit float with to_float().
//
// Two implementations with one interface:
//   HardExtended  the x87 format itself, where long double really is it;
//   SoftExtended  a portable software implementation, bit for bit the same.
// `Extended` is the one the programs use: HardExtended where available unless
// the build asks for the software path (SERIES_SOFT_EXTENDED).
#pragma once

#include <cfloat>
#include <compare>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#if LDBL_MANT_DIG == 64
#define SERIES_HAVE_HARD_EXTENDED 1
#endif
#endif

namespace series {

// The bits of an extended number, as the x87 stores it: sign and biased
// exponent in 16 bits (bias 16383), and the significand with explicit leading bit.
struct ExtendedBits {
  std::uint16_t sign_exponent = 0;
  std::uint64_t significand = 0;
  bool operator==(const ExtendedBits&) const = default;
};

class SoftExtended {
 public:
  constexpr SoftExtended() = default;  // +0

  static SoftExtended from_float(float value);    // exact
  static SoftExtended from_double(double value);  // exact
  static SoftExtended from_int(std::int64_t value);  // exact
  // (-1)^negative * significand * 2^exponent; must be exact in the format
  // (the significand has at most 64 significant bits and the exponent is in range).
  static SoftExtended from_parts(bool negative, std::uint64_t significand, int exponent);
  static SoftExtended from_bits(ExtendedBits bits);
  ExtendedBits bits() const;

  friend SoftExtended operator+(SoftExtended a, SoftExtended b);
  friend SoftExtended operator-(SoftExtended a, SoftExtended b);
  friend SoftExtended operator*(SoftExtended a, SoftExtended b);
  friend SoftExtended operator/(SoftExtended a, SoftExtended b);
  SoftExtended operator-() const;

  // Exact comparisons; NaN is unordered (every comparison false except !=).
  friend bool operator==(SoftExtended a, SoftExtended b);
  friend bool operator<(SoftExtended a, SoftExtended b);
  friend bool operator<=(SoftExtended a, SoftExtended b);
  friend bool operator>(SoftExtended a, SoftExtended b) { return b < a; }
  friend bool operator>=(SoftExtended a, SoftExtended b) { return b <= a; }

  // Rounded to a 32-bit float, to nearest with ties to even: subnormal results,
  // overflow to infinity, signed zeros and NaN as IEEE 754 says.
  float to_float() const;
  // The nearest whole number, ties to even; the magnitude must be below 2^63.
  std::int64_t to_int64_nearest_even() const;

  bool is_nan() const;
  bool is_negative() const;  // the sign bit

 private:
  ExtendedBits b_{};
};

#ifdef SERIES_HAVE_HARD_EXTENDED
class HardExtended {
 public:
  constexpr HardExtended() = default;

  static HardExtended from_float(float value) { return HardExtended(value); }
  static HardExtended from_double(double value) { return HardExtended(value); }
  static HardExtended from_int(std::int64_t value) { return HardExtended(static_cast<long double>(value)); }
  static HardExtended from_parts(bool negative, std::uint64_t significand, int exponent);
  static HardExtended from_bits(ExtendedBits bits);
  ExtendedBits bits() const;

  friend HardExtended operator+(HardExtended a, HardExtended b) { return HardExtended(a.v_ + b.v_); }
  friend HardExtended operator-(HardExtended a, HardExtended b) { return HardExtended(a.v_ - b.v_); }
  friend HardExtended operator*(HardExtended a, HardExtended b) { return HardExtended(a.v_ * b.v_); }
  friend HardExtended operator/(HardExtended a, HardExtended b) { return HardExtended(a.v_ / b.v_); }
  HardExtended operator-() const { return HardExtended(-v_); }

  friend bool operator==(HardExtended a, HardExtended b) { return a.v_ == b.v_; }
  friend bool operator<(HardExtended a, HardExtended b) { return a.v_ < b.v_; }
  friend bool operator<=(HardExtended a, HardExtended b) { return a.v_ <= b.v_; }
  friend bool operator>(HardExtended a, HardExtended b) { return a.v_ > b.v_; }
  friend bool operator>=(HardExtended a, HardExtended b) { return a.v_ >= b.v_; }

  float to_float() const { return static_cast<float>(v_); }
  std::int64_t to_int64_nearest_even() const;

  bool is_nan() const { return v_ != v_; }
  bool is_negative() const;

 private:
  explicit HardExtended(long double v) : v_(v) {}
  long double v_ = 0.0L;
};
#endif

#if defined(SERIES_HAVE_HARD_EXTENDED) && !defined(SERIES_SOFT_EXTENDED)
using Extended = HardExtended;
#else
using Extended = SoftExtended;
#endif

}  // namespace series

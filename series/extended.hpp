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
//
// This is the interface; the software format's hot paths are inline in
// extended_hot.hpp (included at the end), its cold ones in extended.cpp.
#pragma once

#include <cfloat>
#include <cstdint>

#include "series/extended_wide.hpp"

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

// The software format follows the x87 with precision control at 64 bits and
// every exception masked, for every encoding:
//  - results in the denormal range are rounded once, at their own precision;
//    overflow rounds to infinity;
//  - an invalid operation (inf - inf, 0 * inf, 0 / 0, inf / inf) gives the
//    default NaN, negative with significand 0xC000000000000000;
//  - a NaN operand is quieted and passed on (of two, the one with the larger
//    significand; a quiet one before a signalling one);
//  - the encodings the x87 refuses as operands (an exponent that is not zero
//    with the explicit leading bit clear: unnormals, pseudo-infinities,
//    pseudo-NaNs) act as invalid operands and count as NaN; pseudo-denormals
//    (exponent zero, leading bit set) are read as the value they encode.
class SoftExtended {
 public:
  constexpr SoftExtended() = default;  // +0

  static SoftExtended from_float(float value);       // exact
  static SoftExtended from_double(double value);     // exact
  static SoftExtended from_int(std::int64_t value);  // exact
  // (-1)^negative * significand * 2^exponent, rounded once to the format
  // like the result of an operation (exact when the significand has at most
  // 64 significant bits and the exponent is in range). A value with more
  // bits than the 128 given has them ORed into the lowest one ("sticky"),
  // which rounds it right as long as the significand then has at least 66
  // significant bits, so that the sticky bit lies below the rounding bit.
  static SoftExtended from_parts(bool negative, wide::U128 significand, int exponent);
  static SoftExtended from_parts(bool negative, std::uint64_t significand, int exponent) {
    return from_parts(negative, wide::U128{0, significand}, exponent);
  }
  static SoftExtended from_bits(ExtendedBits bits) { return SoftExtended(bits); }
  ExtendedBits bits() const { return b_; }

  friend SoftExtended operator+(SoftExtended a, SoftExtended b) { return add(a, b, false); }
  friend SoftExtended operator-(SoftExtended a, SoftExtended b) { return add(a, b, true); }
  friend SoftExtended operator*(SoftExtended a, SoftExtended b) { return mul(a, b); }
  friend SoftExtended operator/(SoftExtended a, SoftExtended b) { return div(a, b); }
  // Flips the sign bit of anything, NaN included, as the x87 does.
  SoftExtended operator-() const {
    return SoftExtended({static_cast<std::uint16_t>(b_.sign_exponent ^ 0x8000U), b_.significand});
  }

  // Exact comparisons; NaN is unordered (every comparison false except !=).
  friend bool operator==(SoftExtended a, SoftExtended b) { return compare(a, b) == 0; }
  friend bool operator<(SoftExtended a, SoftExtended b) { return compare(a, b) < 0; }
  friend bool operator<=(SoftExtended a, SoftExtended b) {
    const int c = compare(a, b);
    return c == 0 || c < 0;
  }
  friend bool operator>(SoftExtended a, SoftExtended b) { return b < a; }
  friend bool operator>=(SoftExtended a, SoftExtended b) { return b <= a; }

  // Rounded to a 32-bit float, to nearest with ties to even: subnormal results,
  // overflow to infinity, signed zeros and NaN as IEEE 754 says.
  float to_float() const;
  // The nearest whole number, ties to even; the magnitude must be below 2^63.
  // Anything else (NaN, infinity, too large) gives INT64_MIN, the x87's
  // "integer indefinite".
  std::int64_t to_int64_nearest_even() const;

  // True for NaN and for the encodings the x87 refuses as operands.
  bool is_nan() const {
    const unsigned e = exponent_field();
    return (e != 0 && (b_.significand >> 63) == 0) || (e == max_exponent && (b_.significand << 1) != 0);
  }
  bool is_negative() const { return (b_.sign_exponent >> 15) != 0; }  // the sign bit

 private:
  // The encoding: the exponent field of infinities and NaNs, the bias, the
  // explicit leading bit, and the bit below it that makes a NaN quiet.
  static constexpr unsigned max_exponent = 0x7FFF;
  static constexpr int bias = 16383;
  static constexpr std::uint64_t leading_bit = std::uint64_t{1} << 63;
  static constexpr std::uint64_t quiet_bit = std::uint64_t{1} << 62;
  static constexpr int unordered = 2;

  explicit constexpr SoftExtended(ExtendedBits bits) : b_(bits) {}
  static SoftExtended pack(bool negative, unsigned exponent_field, std::uint64_t significand) {
    return SoftExtended({static_cast<std::uint16_t>((negative ? 0x8000U : 0U) | exponent_field), significand});
  }
  unsigned exponent_field() const { return b_.sign_exponent & max_exponent; }
  // A normal number in canonical form: the common case every hot path tests first.
  bool is_normal() const { return exponent_field() - 1U < max_exponent - 1U && (b_.significand >> 63) != 0; }

  // Rounding to nearest, ties to even, as every rounding here does it:
  // whether `kept`, the bits kept, steps up by one, given the `rest` below
  // them, in a scale where half a unit of kept's last place is `half`.
  static constexpr bool rounds_up(std::uint64_t kept, std::uint64_t rest, std::uint64_t half) {
    return rest > half || (rest == half && (kept & 1U) != 0);
  }
  // m / 2^shift rounded to nearest, ties to even, for shift >= 1.
  static std::uint64_t round_shift_right_even(std::uint64_t m, std::uint32_t shift);

  // The one rounding routine of the format, for operations, conversions
  // and from_parts: the value (-1)^negative * sig * 2^(exponent - bias -
  // 127), for a nonzero sig, rounded to the format.
  static SoftExtended round_pack(bool negative, std::int32_t exponent, wide::U128 sig);
  // Its branch for results below the normal range (sig normalized, exponent
  // below 1), out of line.
  static SoftExtended round_pack_denormal(bool negative, std::int32_t exponent, wide::U128 sig);
  // The one rounding routine to a 32-bit float: the value (-1)^negative *
  // sig * 2^(exponent - bias - 63), sig with its leading bit set and the
  // exponent biased as the format's (below 1 for a normalized denormal).
  static float round_pack_float(bool negative, std::int32_t exponent, std::uint64_t sig);
  // Its branch for results below the float's normal range (`exponent` is
  // then the float's biased exponent, below 1), out of line.
  static float round_pack_float_tiny(bool negative, std::int32_t exponent, std::uint64_t sig);

  // The operations on normalized operands (leading bit set; the exponent is
  // biased and may be below 1 for a denormal that was normalized).
  static SoftExtended add_magnitudes(bool negative, std::int32_t ea, std::uint64_t ma, std::int32_t eb,
                                     std::uint64_t mb);
  static SoftExtended sub_magnitudes(bool negative, std::int32_t ea, std::uint64_t ma, std::int32_t eb,
                                     std::uint64_t mb);
  static SoftExtended mul_normalized(bool negative, std::int32_t ea, std::uint64_t ma, std::int32_t eb,
                                     std::uint64_t mb);
  static SoftExtended div_normalized(bool negative, std::int32_t ea, std::uint64_t ma, std::int32_t eb,
                                     std::uint64_t mb);

  static SoftExtended add(SoftExtended a, SoftExtended b, bool subtract);
  static SoftExtended mul(SoftExtended a, SoftExtended b);
  static SoftExtended div(SoftExtended a, SoftExtended b);
  // Everything that is not two normal numbers: zeros, denormals, infinities,
  // NaN and refused encodings. Out of line, off the hot path.
  static SoftExtended add_special(SoftExtended a, SoftExtended b, bool subtract);
  static SoftExtended mul_special(SoftExtended a, SoftExtended b);
  static SoftExtended div_special(SoftExtended a, SoftExtended b);
  static SoftExtended from_float_special(std::uint32_t bits);
  float to_float_special() const;
  // An encoding taken apart by what it means as an operand, for those paths.
  struct Unpacked;
  static Unpacked unpack(ExtendedBits b);
  // The default NaN, and the NaN result of an operation with a NaN operand.
  static SoftExtended default_nan() { return pack(true, max_exponent, leading_bit | quiet_bit); }
  static SoftExtended propagate_nan(SoftExtended a, SoftExtended b);

  // -1, 0, 1, or `unordered`.
  static int compare(SoftExtended a, SoftExtended b);

  ExtendedBits b_{};
};

#ifdef SERIES_HAVE_HARD_EXTENDED
class HardExtended {
 public:
  constexpr HardExtended() = default;

  static HardExtended from_float(float value) { return opaque(value); }
  static HardExtended from_double(double value) { return opaque(value); }
  static HardExtended from_int(std::int64_t value) { return HardExtended(static_cast<long double>(value)); }
  static HardExtended from_parts(bool negative, wide::U128 significand, int exponent);
  static HardExtended from_parts(bool negative, std::uint64_t significand, int exponent) {
    return from_parts(negative, wide::U128{0, significand}, exponent);
  }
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
  // A widened operand the compiler may not narrow again: without this it may
  // evaluate float(float(x) + float(y)) in single precision, which gives the
  // same numbers but other NaN results than the x87.
  static HardExtended opaque(long double v) {
#if defined(__GNUC__)
    __asm__("" : "+t"(v));
#endif
    return HardExtended(v);
  }
  long double v_ = 0.0L;
};
#endif

#if defined(SERIES_HAVE_HARD_EXTENDED) && !defined(SERIES_SOFT_EXTENDED)
using Extended = HardExtended;
#else
using Extended = SoftExtended;
#endif

// A float variable or constant as it enters an expression: its exact value
// in the extended format. The series loops read as their expressions with it
// (x(el) + x(suma)).
inline Extended x(float value) { return Extended::from_float(value); }

}  // namespace series

// The software format's operations on normal numbers, inline.
#include "series/extended_hot.hpp"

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
#include <utility>

#include "series/bit_cast.hpp"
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
  static constexpr unsigned max_exponent = 0x7FFF;
  static constexpr int bias = 16383;
  static constexpr std::uint64_t leading_bit = std::uint64_t{1} << 63;
  static constexpr int unordered = 2;

  explicit constexpr SoftExtended(ExtendedBits bits) : b_(bits) {}
  static SoftExtended pack(bool negative, unsigned exponent_field, std::uint64_t significand) {
    return SoftExtended({static_cast<std::uint16_t>((negative ? 0x8000U : 0U) | exponent_field), significand});
  }
  unsigned exponent_field() const { return b_.sign_exponent & max_exponent; }
  // A normal number in canonical form: the common case every hot path tests first.
  bool is_normal() const { return exponent_field() - 1U < max_exponent - 1U && (b_.significand >> 63) != 0; }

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

// ---------------------------------------------------------------------------
// The software format's hot paths, inline: harmsum runs millions of divides,
// adds and stores, nearly all on normal numbers. GCC at -O2 would leave the
// larger ones as calls, which costs a quarter of the loop's time.

#if defined(__GNUC__)
#define SERIES_EXTENDED_HOT [[gnu::always_inline]] inline
#else
#define SERIES_EXTENDED_HOT inline
#endif

SERIES_EXTENDED_HOT SoftExtended SoftExtended::round_pack(bool negative, std::int32_t exponent, wide::U128 sig) {
  const int shift = wide::countl_zero(sig);
  sig = wide::shift_left(sig, shift);
  exponent -= shift;
  if (exponent < 1) [[unlikely]]
    return round_pack_denormal(negative, exponent, sig);
  std::uint64_t m = sig.hi;
  if (sig.lo > leading_bit || (sig.lo == leading_bit && (m & 1U) != 0)) {
    ++m;
    if (m == 0) {  // carried out of 64 bits
      m = leading_bit;
      ++exponent;
    }
  }
  if (exponent >= static_cast<std::int32_t>(max_exponent)) [[unlikely]]
    return pack(negative, max_exponent, leading_bit);
  return pack(negative, static_cast<unsigned>(exponent), m);
}

SERIES_EXTENDED_HOT SoftExtended SoftExtended::add_magnitudes(bool negative, std::int32_t ea, std::uint64_t ma,
                                                              std::int32_t eb, std::uint64_t mb) {
  if (ea < eb) {
    std::swap(ea, eb);
    std::swap(ma, mb);
  }
  // Both significands one bit down from the top, so the sum cannot carry out.
  const wide::U128 x{ma >> 1, ma << 63};
  const wide::U128 y = wide::shift_right_jam({mb >> 1, mb << 63}, static_cast<std::uint32_t>(ea - eb));
  return round_pack(negative, ea + 1, wide::add(x, y));
}

SERIES_EXTENDED_HOT SoftExtended SoftExtended::sub_magnitudes(bool negative, std::int32_t ea, std::uint64_t ma,
                                                              std::int32_t eb, std::uint64_t mb) {
  if (ea < eb || (ea == eb && ma < mb)) {
    std::swap(ea, eb);
    std::swap(ma, mb);
    negative = !negative;
  } else if (ea == eb && ma == mb) {
    return SoftExtended();  // exact cancellation: +0 when rounding to nearest
  }
  // When the exponents differ by 2 or more the jammed bit is far below the
  // rounding position even after the (then at most 2-bit) normalization; when
  // they differ by less, nothing is shifted out.
  const wide::U128 x{ma >> 1, ma << 63};
  const wide::U128 y = wide::shift_right_jam({mb >> 1, mb << 63}, static_cast<std::uint32_t>(ea - eb));
  return round_pack(negative, ea + 1, wide::sub(x, y));
}

SERIES_EXTENDED_HOT SoftExtended SoftExtended::add(SoftExtended a, SoftExtended b, bool subtract) {
  if (!a.is_normal() || !b.is_normal()) [[unlikely]]
    return add_special(a, b, subtract);
  const bool na = a.is_negative();
  const bool nb = b.is_negative() != subtract;
  const auto ea = static_cast<std::int32_t>(a.exponent_field());
  const auto eb = static_cast<std::int32_t>(b.exponent_field());
  if (na == nb) return add_magnitudes(na, ea, a.b_.significand, eb, b.b_.significand);
  return sub_magnitudes(na, ea, a.b_.significand, eb, b.b_.significand);
}

SERIES_EXTENDED_HOT SoftExtended SoftExtended::div_normalized(bool negative, std::int32_t ea, std::uint64_t ma,
                                                              std::int32_t eb, std::uint64_t mb) {
  // A 64-bit quotient with its leading bit set: ma * 2^64 / mb when ma < mb,
  // ma * 2^63 / mb otherwise.
  std::uint64_t remainder = 0;
  std::int32_t exponent = ea - eb + bias;
  std::uint64_t q = 0;
  if (ma < mb) {
    q = wide::div_128by64(ma, 0, mb, remainder);
    exponent -= 1;
  } else {
    q = wide::div_128by64(ma >> 1, ma << 63, mb, remainder);
  }
  // The remainder as the bits below the quotient: zero, below, at or above
  // half, which is all that rounding (at any position) needs.
  std::uint64_t below = 0;
  if (remainder != 0) {
    const std::uint64_t rest = mb - remainder;
    below = remainder < rest    ? (leading_bit >> 1)
            : remainder == rest ? leading_bit
                                : (leading_bit | (leading_bit >> 1));
  }
  return round_pack(negative, exponent, {q, below});
}

SERIES_EXTENDED_HOT SoftExtended SoftExtended::div(SoftExtended a, SoftExtended b) {
  if (!a.is_normal() || !b.is_normal()) [[unlikely]]
    return div_special(a, b);
  return div_normalized(a.is_negative() != b.is_negative(), static_cast<std::int32_t>(a.exponent_field()),
                        a.b_.significand, static_cast<std::int32_t>(b.exponent_field()), b.b_.significand);
}

SERIES_EXTENDED_HOT SoftExtended SoftExtended::mul_normalized(bool negative, std::int32_t ea, std::uint64_t ma,
                                                              std::int32_t eb, std::uint64_t mb) {
  return round_pack(negative, ea + eb - bias + 1, wide::mul_64x64(ma, mb));
}

SERIES_EXTENDED_HOT SoftExtended SoftExtended::mul(SoftExtended a, SoftExtended b) {
  if (!a.is_normal() || !b.is_normal()) [[unlikely]]
    return mul_special(a, b);
  return mul_normalized(a.is_negative() != b.is_negative(), static_cast<std::int32_t>(a.exponent_field()),
                        a.b_.significand, static_cast<std::int32_t>(b.exponent_field()), b.b_.significand);
}

SERIES_EXTENDED_HOT SoftExtended SoftExtended::from_float(float value) {
  const auto u = bit_cast<std::uint32_t>(value);
  const unsigned e = (u >> 23) & 0xFFU;
  if (e - 1U >= 0xFEU) [[unlikely]]
    return from_float_special(u);
  return pack((u >> 31) != 0, e - 127U + static_cast<unsigned>(bias), (std::uint64_t{u & 0x7FFFFFU} | 0x800000U) << 40);
}

SERIES_EXTENDED_HOT float SoftExtended::round_pack_float(bool negative, std::int32_t exponent, std::uint64_t sig) {
  const std::int32_t e = exponent - bias + 127;  // the float's biased exponent
  if (e < 1) [[unlikely]]
    return round_pack_float_tiny(negative, e, sig);
  const std::uint32_t sign = negative ? 0x80000000U : 0U;
  if (e > 254) [[unlikely]]
    return bit_cast<float>(sign | 0x7F800000U);
  // Keep 24 bits; the 40 below decide the rounding.
  std::uint64_t m = sig >> 40;
  const std::uint64_t rest = sig & ((std::uint64_t{1} << 40) - 1);
  constexpr std::uint64_t half = std::uint64_t{1} << 39;
  if (rest > half || (rest == half && (m & 1U) != 0)) ++m;
  // Adding m with its leading bit steps the exponent field up by one, and
  // once more when rounding carried; a carry out of 254 gives infinity.
  const std::uint32_t magnitude = (static_cast<std::uint32_t>(e - 1) << 23) + static_cast<std::uint32_t>(m);
  return bit_cast<float>(magnitude | sign);
}

SERIES_EXTENDED_HOT float SoftExtended::to_float() const {
  if (is_normal()) [[likely]]
    return round_pack_float(is_negative(), static_cast<std::int32_t>(exponent_field()), b_.significand);
  return to_float_special();
}

SERIES_EXTENDED_HOT int SoftExtended::compare(SoftExtended a, SoftExtended b) {
  if (a.is_nan() || b.is_nan()) return unordered;
  // Magnitudes order as (exponent field, significand); a pseudo-denormal is
  // the number with exponent field 1 and the same significand.
  auto magnitude = [](SoftExtended x) {
    unsigned e = x.exponent_field();
    if (e == 0 && (x.b_.significand & leading_bit) != 0) e = 1;
    return wide::U128{e, x.b_.significand};
  };
  const wide::U128 ma = magnitude(a), mb = magnitude(b);
  const bool za = ma == wide::U128{}, zb = mb == wide::U128{};
  if (za && zb) return 0;  // +0 == -0
  const bool na = a.is_negative() && !za, nb = b.is_negative() && !zb;
  if (na != nb) return na ? -1 : 1;
  if (ma == mb) return 0;
  const bool smaller = wide::less(ma, mb);
  return (smaller != na) ? -1 : 1;
}

}  // namespace series

// The extended format's cold paths: conversions used once per run, the
// special operands (zeros, denormals, infinities, NaN), and the hardware
// format's bit access.
#include "series/extended.hpp"

#include <cstring>
#include <limits>

namespace series {

// ---------------------------------------------------------------------------
// SoftExtended: operands taken apart, and NaN results.

namespace {

// What an encoding means to the x87 as an operand.
enum class Kind { zero, finite, infinity, nan, refused };

}  // namespace

struct SoftExtended::Unpacked {
  Kind kind = Kind::zero;
  bool negative = false;
  std::int32_t exponent = 0;  // biased; below 1 for a normalized denormal
  std::uint64_t sig = 0;      // finite: leading bit set

  bool is_nan() const { return kind == Kind::nan || kind == Kind::refused; }
};

SoftExtended::Unpacked SoftExtended::unpack(ExtendedBits b) {
  Unpacked u;
  u.negative = (b.sign_exponent >> 15) != 0;
  const unsigned e = b.sign_exponent & max_exponent;
  const std::uint64_t m = b.significand;
  if (e == max_exponent) {
    u.kind = (m & leading_bit) == 0 ? Kind::refused : (m << 1) == 0 ? Kind::infinity : Kind::nan;
    u.sig = m;
  } else if (e == 0) {
    if (m == 0) {
      u.kind = Kind::zero;
    } else {
      // Denormals (and pseudo-denormals) have the scale of exponent field 1.
      const int shift = std::countl_zero(m);
      u.kind = Kind::finite;
      u.exponent = 1 - shift;
      u.sig = m << shift;
    }
  } else if ((m & leading_bit) == 0) {
    u.kind = Kind::refused;  // unnormal
  } else {
    u.kind = Kind::finite;
    u.exponent = static_cast<std::int32_t>(e);
    u.sig = m;
  }
  return u;
}

// The x87's choice of NaN result when at least one operand is NaN or refused:
// a refused encoding gives the default NaN; a quiet NaN goes before a
// signalling one; of two alike, the larger significand, the positive one on
// a tie. The result is always quiet.
SoftExtended SoftExtended::propagate_nan(SoftExtended a, SoftExtended b) {
  const Unpacked ua = unpack(a.b_), ub = unpack(b.b_);
  if (ua.kind == Kind::refused || ub.kind == Kind::refused) return default_nan();
  ExtendedBits r = a.b_;
  if (ua.kind == Kind::nan && ub.kind == Kind::nan) {
    const bool qa = (a.b_.significand & quiet_bit) != 0, qb = (b.b_.significand & quiet_bit) != 0;
    if (qa != qb) {
      r = qa ? a.b_ : b.b_;
    } else if (a.b_.significand != b.b_.significand) {
      r = a.b_.significand > b.b_.significand ? a.b_ : b.b_;
    } else {
      r = a.is_negative() ? b.b_ : a.b_;
    }
  } else if (ub.kind == Kind::nan) {
    r = b.b_;
  }
  r.significand |= quiet_bit;
  return SoftExtended(r);
}

// ---------------------------------------------------------------------------
// SoftExtended: rounding.

std::uint64_t SoftExtended::round_shift_right_even(std::uint64_t m, std::uint32_t shift) {
  if (shift > 64) return 0;                                      // below a quarter
  if (shift == 64) return rounds_up(0, m, leading_bit) ? 1 : 0;  // exactly a half goes to even 0
  const std::uint64_t q = m >> shift;
  const std::uint64_t rest = m & ((std::uint64_t{1} << shift) - 1);
  return rounds_up(q, rest, std::uint64_t{1} << (shift - 1)) ? q + 1 : q;
}

SoftExtended SoftExtended::round_pack_denormal(bool negative, std::int32_t exponent, wide::U128 sig) {
  // The value is placed at the fixed scale of exponent field 0 first and
  // rounded there, once, as the x87 does with underflow masked.
  sig = wide::shift_right_jam(sig, static_cast<std::uint32_t>(1 - exponent));
  std::uint64_t m = sig.hi;  // below 2^63: no carry out
  if (rounds_up(m, sig.lo, leading_bit)) ++m;
  // Rounding up to 2^63 gives the smallest normal number, exponent field 1.
  return pack(negative, (m & leading_bit) != 0 ? 1U : 0U, m);
}

// ---------------------------------------------------------------------------
// SoftExtended: conversions.

SoftExtended SoftExtended::from_float_special(std::uint32_t u) {
  const bool negative = (u >> 31) != 0;
  const unsigned e = (u >> 23) & 0xFFU;
  const std::uint64_t frac = u & 0x7FFFFFU;
  if (e == 0) {
    if (frac == 0) return pack(negative, 0, 0);
    return round_pack(negative, bias + 63 - 149, {frac, 0});  // frac * 2^-149
  }
  if (frac == 0) return pack(negative, max_exponent, leading_bit);
  return pack(negative, max_exponent, leading_bit | quiet_bit | (frac << 40));
}

SoftExtended SoftExtended::from_double(double value) {
  const auto u = bit_cast<std::uint64_t>(value);
  const bool negative = (u >> 63) != 0;
  const auto e = static_cast<unsigned>((u >> 52) & 0x7FFU);
  const std::uint64_t frac = u & ((std::uint64_t{1} << 52) - 1);
  if (e == 0) {
    if (frac == 0) return pack(negative, 0, 0);
    return round_pack(negative, bias + 63 - 1074, {frac, 0});  // frac * 2^-1074
  }
  if (e == 0x7FFU) {
    if (frac == 0) return pack(negative, max_exponent, leading_bit);
    return pack(negative, max_exponent, leading_bit | quiet_bit | (frac << 11));
  }
  return pack(negative, e - 1023U + static_cast<unsigned>(bias), (frac | (std::uint64_t{1} << 52)) << 11);
}

SoftExtended SoftExtended::from_int(std::int64_t value) {
  if (value == 0) return SoftExtended();
  const bool negative = value < 0;
  const std::uint64_t magnitude =
      negative ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  return round_pack(negative, bias + 63, {magnitude, 0});
}

SoftExtended SoftExtended::from_parts(bool negative, wide::U128 significand, int exponent) {
  if (significand == wide::U128{}) return pack(negative, 0, 0);
  // Far outside the range everything rounds to zero or infinity alike; the
  // clamp only keeps the exponent arithmetic within int.
  constexpr int limit = 40000;
  const int e = exponent < -limit ? -limit : exponent > limit ? limit : exponent;
  return round_pack(negative, e + bias + 127, significand);
}

float SoftExtended::to_float_special() const {
  const Unpacked u = unpack(b_);
  const std::uint32_t sign = u.negative ? 0x80000000U : 0U;
  switch (u.kind) {
    case Kind::refused: return bit_cast<float>(0xFFC00000U);
    case Kind::nan:
      // Quieted; the payload keeps its top 22 bits.
      return bit_cast<float>(sign | 0x7FC00000U | static_cast<std::uint32_t>((u.sig >> 40) & 0x3FFFFFU));
    case Kind::infinity: return bit_cast<float>(sign | 0x7F800000U);
    case Kind::zero: return bit_cast<float>(sign);
    case Kind::finite: break;
  }
  return round_pack_float(u.negative, u.exponent, u.sig);  // a denormal, normalized
}

float SoftExtended::round_pack_float_tiny(bool negative, std::int32_t exponent, std::uint64_t sig) {
  // Subnormal or zero: the value counted in units of 2^-149; a result of 2^23
  // is the smallest normal number, which the same bits encode.
  const std::uint64_t m = round_shift_right_even(sig, static_cast<std::uint32_t>(40 + 1 - exponent));
  return bit_cast<float>((negative ? 0x80000000U : 0U) | static_cast<std::uint32_t>(m));
}

std::int64_t SoftExtended::to_int64_nearest_even() const {
  constexpr std::int64_t indefinite = std::numeric_limits<std::int64_t>::min();
  const Unpacked u = unpack(b_);
  if (u.kind == Kind::zero) return 0;
  if (u.kind != Kind::finite) return indefinite;
  const std::int32_t power = u.exponent - bias;  // the value is in [2^power, 2^(power+1))
  if (power >= 63) return indefinite;
  const std::uint64_t magnitude = round_shift_right_even(u.sig, static_cast<std::uint32_t>(63 - power));
  if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return indefinite;
  const auto m = static_cast<std::int64_t>(magnitude);
  return u.negative ? -m : m;
}

// ---------------------------------------------------------------------------
// SoftExtended: special operands.

SoftExtended SoftExtended::add_special(SoftExtended a, SoftExtended b, bool subtract) {
  const Unpacked ua = unpack(a.b_), ub = unpack(b.b_);
  if (ua.is_nan() || ub.is_nan()) return propagate_nan(a, b);
  const bool na = ua.negative, nb = ub.negative != subtract;
  if (ua.kind == Kind::infinity) {
    if (ub.kind == Kind::infinity && na != nb) return default_nan();
    return pack(na, max_exponent, leading_bit);
  }
  if (ub.kind == Kind::infinity) return pack(nb, max_exponent, leading_bit);
  if (ua.kind == Kind::zero && ub.kind == Kind::zero) return pack(na && nb, 0, 0);
  // A zero leaves the other operand unchanged, but in canonical encoding.
  if (ua.kind == Kind::zero) return round_pack(nb, ub.exponent, {ub.sig, 0});
  if (ub.kind == Kind::zero) return round_pack(na, ua.exponent, {ua.sig, 0});
  if (na == nb) return add_magnitudes(na, ua.exponent, ua.sig, ub.exponent, ub.sig);
  return sub_magnitudes(na, ua.exponent, ua.sig, ub.exponent, ub.sig);
}

SoftExtended SoftExtended::mul_special(SoftExtended a, SoftExtended b) {
  const Unpacked ua = unpack(a.b_), ub = unpack(b.b_);
  if (ua.is_nan() || ub.is_nan()) return propagate_nan(a, b);
  const bool negative = ua.negative != ub.negative;
  if (ua.kind == Kind::infinity || ub.kind == Kind::infinity) {
    if (ua.kind == Kind::zero || ub.kind == Kind::zero) return default_nan();
    return pack(negative, max_exponent, leading_bit);
  }
  if (ua.kind == Kind::zero || ub.kind == Kind::zero) return pack(negative, 0, 0);
  return mul_normalized(negative, ua.exponent, ua.sig, ub.exponent, ub.sig);
}

SoftExtended SoftExtended::div_special(SoftExtended a, SoftExtended b) {
  const Unpacked ua = unpack(a.b_), ub = unpack(b.b_);
  if (ua.is_nan() || ub.is_nan()) return propagate_nan(a, b);
  const bool negative = ua.negative != ub.negative;
  if (ua.kind == Kind::infinity) {
    if (ub.kind == Kind::infinity) return default_nan();
    return pack(negative, max_exponent, leading_bit);
  }
  if (ub.kind == Kind::infinity) return pack(negative, 0, 0);
  if (ua.kind == Kind::zero) {
    if (ub.kind == Kind::zero) return default_nan();
    return pack(negative, 0, 0);
  }
  if (ub.kind == Kind::zero) return pack(negative, max_exponent, leading_bit);  // divide by zero
  return div_normalized(negative, ua.exponent, ua.sig, ub.exponent, ub.sig);
}

// ---------------------------------------------------------------------------
// HardExtended: bit access. The x87 format occupies the first 10 bytes of a
// long double (little-endian: significand, then sign and exponent); the rest
// is padding.

#ifdef SERIES_HAVE_HARD_EXTENDED

HardExtended HardExtended::from_bits(ExtendedBits bits) {
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &bits.significand, 8);
  std::memcpy(bytes + 8, &bits.sign_exponent, 2);
  long double v = 0.0L;
  std::memcpy(&v, bytes, sizeof v);
  return HardExtended(v);
}

ExtendedBits HardExtended::bits() const {
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &v_, sizeof v_);
  ExtendedBits b;
  std::memcpy(&b.significand, bytes, 8);
  std::memcpy(&b.sign_exponent, bytes + 8, 2);
  return b;
}

HardExtended HardExtended::from_parts(bool negative, wide::U128 significand, int exponent) {
  return from_bits(SoftExtended::from_parts(negative, significand, exponent).bits());
}

std::int64_t HardExtended::to_int64_nearest_even() const {
  // The same conversion, bit for bit, as llrint in the default rounding mode;
  // once per printed number, and llrint alone would make the programs load
  // the maths library at every start.
  return SoftExtended::from_bits(bits()).to_int64_nearest_even();
}

bool HardExtended::is_negative() const { return (bits().sign_exponent >> 15) != 0; }

#endif

}  // namespace series

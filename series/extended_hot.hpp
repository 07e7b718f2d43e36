// The software extended format's hot paths, inline: harmsum runs millions of
// divides, adds and stores, nearly all on normal numbers. GCC at -O2 would
// leave the larger ones as calls, which costs a quarter of the loop's time.
// The special operands and the rounding below the normal range stay out of
// line, in extended.cpp. Part of extended.hpp, which includes it.
#pragma once

#include <cstdint>
#include <utility>

#include "series/bit_cast.hpp"
#include "series/extended.hpp"
#include "series/extended_wide.hpp"

namespace series {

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
  if (rounds_up(m, sig.lo, leading_bit)) {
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
  if (rounds_up(m, rest, half)) ++m;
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

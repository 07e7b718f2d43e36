// Unsigned 128-bit integers for the software extended format: the handful of
// operations its arithmetic needs (shifts with a sticky bit, add, subtract,
// 64x64 multiply, 128-by-64 divide). The multiply and divide use the
// compiler's unsigned __int128 (and the x86-64 divide instruction) where they
// exist, and 32-bit digits everywhere else; SERIES_EXTENDED_PORTABLE_WIDE
// forces the 32-bit digits so that path can be built and tested anywhere.
#pragma once

#include <bit>
#include <cstdint>

#if defined(__SIZEOF_INT128__) && !defined(SERIES_EXTENDED_PORTABLE_WIDE)
#define SERIES_EXTENDED_INT128 1
#endif

namespace series::wide {

struct U128 {
  std::uint64_t hi = 0;
  std::uint64_t lo = 0;
  bool operator==(const U128&) const = default;
};

inline U128 add(U128 a, U128 b) {
  const std::uint64_t lo = a.lo + b.lo;
  return {a.hi + b.hi + (lo < a.lo ? 1U : 0U), lo};
}

// a - b; a >= b.
inline U128 sub(U128 a, U128 b) { return {a.hi - b.hi - (a.lo < b.lo ? 1U : 0U), a.lo - b.lo}; }

inline bool less(U128 a, U128 b) { return a.hi < b.hi || (a.hi == b.hi && a.lo < b.lo); }

// Leading zero bits; 128 for zero.
inline int countl_zero(U128 a) { return a.hi != 0 ? std::countl_zero(a.hi) : 64 + std::countl_zero(a.lo); }

// a shifted left by 0..127 bits.
inline U128 shift_left(U128 a, int count) {
  if (count == 0) return a;
  if (count < 64) return {(a.hi << count) | (a.lo >> (64 - count)), a.lo << count};
  return {a.lo << (count - 64), 0};
}

// a shifted right by any count, the bits shifted out ORed into the lowest
// bit ("jammed"), so that rounding later still knows the value was inexact.
inline U128 shift_right_jam(U128 a, std::uint32_t count) {
  if (count == 0) return a;
  if (count < 64) {
    const std::uint64_t lost = a.lo << (64 - count);
    return {a.hi >> count, (a.hi << (64 - count)) | (a.lo >> count) | (lost != 0 ? 1U : 0U)};
  }
  if (count == 64) return {0, a.hi | (a.lo != 0 ? 1U : 0U)};
  if (count < 128) {
    const std::uint64_t lost = (a.hi << (128 - count)) | a.lo;
    return {0, (a.hi >> (count - 64)) | (lost != 0 ? 1U : 0U)};
  }
  return {0, (a.hi | a.lo) != 0 ? 1U : 0U};
}

// The full product of two 64-bit numbers, from four 32x32 products.
inline U128 mul_64x64_portable(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t mask = 0xFFFFFFFFU;
  const std::uint64_t a0 = a & mask, a1 = a >> 32;
  const std::uint64_t b0 = b & mask, b1 = b >> 32;
  const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  // At most 3 * (2^32 - 1): no overflow.
  const std::uint64_t mid = (p00 >> 32) + (p01 & mask) + (p10 & mask);
  return {p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32), (mid << 32) | (p00 & mask)};
}

// (hi:lo) / d for a divisor with its top bit set and hi < d, so that the
// quotient fits 64 bits; the remainder goes to `remainder`. Long division in
// two 32-bit digits, each estimated from the divisor's top digit and
// corrected at most twice (Knuth's Algorithm D).
inline std::uint64_t div_128by64_portable(std::uint64_t hi, std::uint64_t lo, std::uint64_t d,
                                          std::uint64_t& remainder) {
  constexpr std::uint64_t base = std::uint64_t{1} << 32;
  const std::uint64_t d1 = d >> 32, d0 = d & (base - 1);
  const std::uint64_t n1 = lo >> 32, n0 = lo & (base - 1);

  std::uint64_t q1 = hi / d1;
  std::uint64_t r = hi - q1 * d1;
  while (q1 >= base || q1 * d0 > ((r << 32) | n1)) {
    --q1;
    r += d1;
    if (r >= base) break;
  }
  // The true partial remainder is below d, so arithmetic modulo 2^64 is exact.
  const std::uint64_t mid = (hi << 32) + n1 - q1 * d;

  std::uint64_t q0 = mid / d1;
  r = mid - q0 * d1;
  while (q0 >= base || q0 * d0 > ((r << 32) | n0)) {
    --q0;
    r += d1;
    if (r >= base) break;
  }
  remainder = (mid << 32) + n0 - q0 * d;
  return (q1 << 32) | q0;
}

inline U128 mul_64x64(std::uint64_t a, std::uint64_t b) {
#ifdef SERIES_EXTENDED_INT128
  __extension__ using u128 = unsigned __int128;
  const u128 p = static_cast<u128>(a) * b;
  return {static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
#else
  return mul_64x64_portable(a, b);
#endif
}

// Same contract as div_128by64_portable.
inline std::uint64_t div_128by64(std::uint64_t hi, std::uint64_t lo, std::uint64_t d, std::uint64_t& remainder) {
#if defined(SERIES_EXTENDED_INT128) && defined(__x86_64__) && defined(__GNUC__)
  // One divide instruction: hi < d guarantees it cannot fault.
  std::uint64_t q;
  __asm__("divq %[d]" : "=a"(q), "=d"(remainder) : "a"(lo), "d"(hi), [d] "rm"(d) : "cc");
  return q;
#elif defined(SERIES_EXTENDED_INT128)
  __extension__ using u128 = unsigned __int128;
  const u128 n = (static_cast<u128>(hi) << 64) | lo;
  const auto q = static_cast<std::uint64_t>(n / d);
  remainder = lo - q * d;
  return q;
#else
  return div_128by64_portable(hi, lo, d, remainder);
#endif
}

}  // namespace series::wide

// The 128-bit helpers of the software extended format on 32-bit digits,
// checked against the compiler's unsigned __int128: the multiply and the
// long division (whose digit estimates need the rare corrections), and the
// shifts that keep a sticky bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "series/extended_wide.hpp"

namespace {

namespace wide = series::wide;

#if defined(__SIZEOF_INT128__)

__extension__ using u128 = unsigned __int128;

u128 join(wide::U128 a) { return (static_cast<u128>(a.hi) << 64) | a.lo; }

constexpr std::uint64_t top = std::uint64_t{1} << 63;

// Divisors and dividends where the digit estimate is off: digits of all
// ones, all zeros, and a divisor whose low digit is large against its high one.
TEST(ExtendedWide, DivisionOnPortableDigits) {
  const std::uint64_t divisors[] = {top,
                                    top | 1,
                                    ~std::uint64_t{0},
                                    0x80000000FFFFFFFFULL,
                                    0xFFFFFFFF00000000ULL,
                                    0x8000000100000000ULL,
                                    0xC000000000000001ULL};
  std::mt19937_64 rng(0xD1F);
  auto check = [](std::uint64_t hi, std::uint64_t lo, std::uint64_t d) {
    std::uint64_t r = 0;
    const std::uint64_t q = wide::div_128by64_portable(hi, lo, d, r);
    const u128 n = (static_cast<u128>(hi) << 64) | lo;
    ASSERT_EQ(q, static_cast<std::uint64_t>(n / d)) << std::hex << hi << ":" << lo << " / " << d;
    ASSERT_EQ(r, static_cast<std::uint64_t>(n % d)) << std::hex << hi << ":" << lo << " / " << d;
    std::uint64_t r2 = 0;
    ASSERT_EQ(wide::div_128by64(hi, lo, d, r2), q);
    ASSERT_EQ(r2, r);
  };
  for (const std::uint64_t d : divisors) {
    for (const std::uint64_t hi : {std::uint64_t{0}, d - 1, d >> 1, d - (d >> 32)})
      for (const std::uint64_t lo : {std::uint64_t{0}, ~std::uint64_t{0}, top, std::uint64_t{0xFFFFFFFF}})
        check(hi, lo, d);
  }
  for (int n = 0; n < 200000; ++n) {
    const std::uint64_t d = rng() | top;
    // Dividends shaped like the format's: d's neighbours, runs of ones.
    const std::uint64_t hi = (n % 3 == 0) ? d - 1 - (rng() & 0xFF) : rng() % d;
    const std::uint64_t lo = (n % 5 == 0) ? ~std::uint64_t{0} << (rng() % 64) : rng();
    check(hi, lo, d);
  }
}

TEST(ExtendedWide, MultiplyOnPortableDigits) {
  std::mt19937_64 rng(0x301);
  for (int n = 0; n < 200000; ++n) {
    const std::uint64_t a = n == 0 ? ~std::uint64_t{0} : (n % 4 == 0) ? ~std::uint64_t{0} << (rng() % 64) : rng();
    const std::uint64_t b = n == 0 ? ~std::uint64_t{0} : rng();
    ASSERT_EQ(join(wide::mul_64x64_portable(a, b)), static_cast<u128>(a) * b) << std::hex << a << " * " << b;
    ASSERT_EQ(join(wide::mul_64x64(a, b)), static_cast<u128>(a) * b);
  }
}

TEST(ExtendedWide, ShiftsKeepTheStickyBit) {
  std::mt19937_64 rng(0x5F7);
  for (int n = 0; n < 20000; ++n) {
    const wide::U128 a{rng() >> (rng() % 64), (n % 2 == 0) ? rng() : std::uint64_t{1} << (rng() % 64)};
    for (std::uint32_t count :
         {0U, 1U, 63U, 64U, 65U, 127U, 128U, 129U, 5000U, static_cast<std::uint32_t>(rng() % 130)}) {
      const u128 x = join(a);
      const u128 kept = count >= 128 ? 0 : x >> count;
      const bool lost = count >= 128 ? x != 0 : (kept << count) != x;
      ASSERT_EQ(join(wide::shift_right_jam(a, count)), kept | (lost ? 1U : 0U)) << count;
    }
    const int left = static_cast<int>(rng() % 128);
    ASSERT_EQ(join(wide::shift_left(a, left)), join(a) << left);
  }
}

#else

TEST(ExtendedWide, NeedsInt128ForTheReference) { GTEST_SKIP() << "no unsigned __int128 to compare with"; }

#endif

}  // namespace

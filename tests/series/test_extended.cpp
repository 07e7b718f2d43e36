// Known values of the extended format, independent of the hardware: each
// table row pins a result the series programs depend on or a rounding rule
// (ties to even at 64 and at 24 bits, subnormal floats, overflow, signed
// zeros). Every row runs on both implementations.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <type_traits>

#include "series/extended.hpp"

namespace {

using series::ExtendedBits;

// The casts match the variadic arguments to %X and %llX. Four digits, a colon, sixteen digits and
// the terminator take 22 of the 32 bytes. Comparing this text instead of values keeps +0 apart
// from -0 and lets a NaN match an expected pattern, and a failure prints both sides readably; 1
// comes out as 3FFF:8000000000000000.
std::string hex(ExtendedBits b) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016llX", static_cast<unsigned>(b.sign_exponent),
                static_cast<unsigned long long>(b.significand));
  return text;
}

// Expectations compare these bits because float equality would accept -0 for +0 and would reject a
// NaN that is exactly the expected one.
std::uint32_t float_bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// The fixture holds no state; it exists so that each test body is compiled once per
// implementation, which the body reaches as TypeParam. Both implementations therefore meet the
// same expected strings, not merely each other's results.
template <class T>
class ExtendedTable : public ::testing::Test {};

#ifdef SERIES_HAVE_HARD_EXTENDED
using Implementations = ::testing::Types<series::SoftExtended, series::HardExtended>;
#else
using Implementations = ::testing::Types<series::SoftExtended>;
#endif

// Puts a readable suffix in the test names in place of a type index. Whatever is not SoftExtended
// is called Hard, so a third implementation in the list would need its own case here.
class Names {
 public:
  template <class T>
  static std::string GetName(int) {
    return std::is_same_v<T, series::SoftExtended> ? "Soft" : "Hard";
  }
};
// Has to come before the first TYPED_TEST of this suite, since those tests are instantiated from
// the type list registered here.
TYPED_TEST_SUITE(ExtendedTable, Implementations, Names);

// The leading bit of a 64-bit significand, which this format stores explicitly. Scaled by 2^-63 it
// is exactly 1, and top | 1 is then the next larger value, 1 + 2^-63.
constexpr std::uint64_t top = std::uint64_t{1} << 63;

TYPED_TEST(ExtendedTable, SeriesTermsStoredAsFloat) {
  using X = TypeParam;
  const X one = X::from_float(1.0f);
  // pisum's first pair: -1/3 + 1/5, with -1 held as a double.
  const X pair = X::from_double(-1.0) / X::from_float(3.0f) + one / (X::from_float(3.0f) + X::from_float(2.0f));
  EXPECT_EQ(float_bits(pair.to_float()), 0xBE088889U);  // -0.13333334
  EXPECT_EQ(float_bits((one / X::from_float(3.0f)).to_float()), 0x3EAAAAABU);
  // The quotient's bits repeat 1010..., so the 64 kept bits end in ...AAAA and the dropped part
  // starts 1010..., more than half a unit. It rounds up, hence the final B. 2/3 has the same
  // significand with an exponent one higher.
  EXPECT_EQ(hex((one / X::from_float(3.0f)).bits()), "3FFD:AAAAAAAAAAAAAAAB");
  EXPECT_EQ(hex((X::from_float(2.0f) / X::from_float(3.0f)).bits()), "3FFE:AAAAAAAAAAAAAAAB");
  // 1/10: the double-rounded float equals the float nearest 0.1.
  EXPECT_EQ(float_bits((one / X::from_float(10.0f)).to_float()), 0x3DCCCCCDU);
  // pisum's result is 4 * suma; exact.
  EXPECT_EQ(float_bits((X::from_float(4.0f) * X::from_float(0.78539818f)).to_float()), float_bits(4.0f * 0.78539818f));
}

TYPED_TEST(ExtendedTable, Conversions) {
  using X = TypeParam;
  struct Row {
    const char* what;
    X value;
    const char* bits;
  };
  // from_parts(negative, m, e) stands for m * 2^e, and U128 takes its high half first. A float or
  // double subnormal becomes a normal number here because the exponent range is wider: 2^-149 gets
  // the field 16383 - 149 = 0x3F6A with the leading bit set. INT64_MAX needs 63 bits, so it is
  // held exactly, shifted left by one, and its significand ends in E.
  const Row rows[] = {
      {"1.0f", X::from_float(1.0f), "3FFF:8000000000000000"},
      {"-2.0f", X::from_float(-2.0f), "C000:8000000000000000"},
      {"0x358637BD", X::from_float(std::bit_cast<float>(0x358637BDU)), "3FEB:8637BD0000000000"},
      {"smallest float subnormal", X::from_float(std::bit_cast<float>(0x00000001U)), "3F6A:8000000000000000"},
      {"largest float subnormal", X::from_float(std::bit_cast<float>(0x007FFFFFU)), "3F80:FFFFFE0000000000"},
      {"-0.0f", X::from_float(-0.0f), "8000:0000000000000000"},
      {"+inf float", X::from_float(std::numeric_limits<float>::infinity()), "7FFF:8000000000000000"},
      {"0.1 double", X::from_double(0.1), "3FFB:CCCCCCCCCCCCD000"},
      {"smallest double subnormal", X::from_double(std::bit_cast<double>(std::uint64_t{1})), "3BCD:8000000000000000"},
      {"-1 double", X::from_double(-1.0), "BFFF:8000000000000000"},
      {"int 0", X::from_int(0), "0000:0000000000000000"},
      {"int 3", X::from_int(3), "4000:C000000000000000"},
      {"int INT64_MIN", X::from_int(std::numeric_limits<std::int64_t>::min()), "C03E:8000000000000000"},
      {"int INT64_MAX", X::from_int(std::numeric_limits<std::int64_t>::max()), "403D:FFFFFFFFFFFFFFFE"},
      {"parts 8796093 * 2^-43", X::from_parts(false, 8796093, -43), "3FEB:8637BD0000000000"},
      {"parts -1 * 2^0", X::from_parts(true, 1, 0), "BFFF:8000000000000000"},
      {"parts smallest denormal", X::from_parts(false, 1, -16445), "0000:0000000000000001"},
      // 128-bit significands, rounded once, a sticky bit in the lowest place.
      {"parts 128: 3 in the low half", X::from_parts(false, series::wide::U128{0, 3}, 0), "4000:C000000000000000"},
      {"parts 128: 1 + 2^-64, tie, down to even", X::from_parts(false, series::wide::U128{top, top}, -127),
       "3FFF:8000000000000000"},
      {"parts 128: 1 + 2^-63 + 2^-64, tie, up to even", X::from_parts(false, series::wide::U128{top | 1, top}, -127),
       "3FFF:8000000000000002"},
      {"parts 128: sticky bit above the tie: up", X::from_parts(false, series::wide::U128{top, top | 1}, -127),
       "3FFF:8000000000000001"},
      {"parts 128: all ones carry to 2",
       X::from_parts(true, series::wide::U128{~std::uint64_t{0}, ~std::uint64_t{0}}, -127), "C000:8000000000000000"},
  };
  for (const Row& row : rows) EXPECT_EQ(hex(row.value.bits()), row.bits) << row.what;
  // Widening a float and storing it back is the identity.
  EXPECT_EQ(float_bits(X::from_float(std::bit_cast<float>(0x358637BDU)).to_float()), 0x358637BDU);
  // Widening normalizes the subnormal and the store has to shift it back down, so this catches a
  // bit lost in either step.
  EXPECT_EQ(float_bits(X::from_float(std::bit_cast<float>(0x00000001U)).to_float()), 0x00000001U);
}

TYPED_TEST(ExtendedTable, ToFloatRoundsOnceToNearestEven) {
  using X = TypeParam;
  struct Row {
    const char* what;
    X value;
    std::uint32_t expected;
  };
  // The shift by 40 puts a 24-bit float significand at the top of the 64 bits; bit 39 is then the
  // first one a store drops, worth half a unit. The kept part, 0x800001, is odd, so the tie goes
  // up to 0x800002, while halfway - 1 has ones only below bit 39 and goes down.
  const std::uint64_t halfway = (std::uint64_t{0x800001} << 40) | (std::uint64_t{1} << 39);  // 1 + 2^-23 + 2^-24
  // Below the normal range floats are 2^-149 apart, so fewer bits are kept and the rounding place
  // moves: 2^-150 is half a unit, 3 * 2^-150 is one and a half. At the other end the largest float
  // is 2^128 - 2^104, and 0x1FFFFFF * 2^103 = 2^128 - 2^103 lies midway to 2^128, so the tie goes
  // to infinity. Results that round to zero keep their sign.
  const Row rows[] = {
      {"2^24 + 1: tie, down to even", X::from_int(16777217), 0x4B800000U},
      {"2^24 + 3: tie, up to even", X::from_int(16777219), 0x4B800002U},
      {"tie below bit 40, odd: up", X::from_parts(false, halfway, -63), 0x3F800002U},
      {"just below the tie: down", X::from_parts(false, halfway - 1, -63), 0x3F800001U},
      {"just above the tie: up", X::from_parts(false, halfway + 1, -63), 0x3F800002U},
      {"1 + 2^-24: tie, down to even", X::from_parts(false, top | (std::uint64_t{1} << 39), -63), 0x3F800000U},
      {"1 - 2^-25: tie, up into 1", X::from_parts(false, 0xFFFFFF8000000000U, -64), 0x3F800000U},
      {"largest float", X::from_parts(false, 0xFFFFFF, 104), 0x7F7FFFFFU},
      {"halfway to 2^128: infinity", X::from_parts(false, 0x1FFFFFF, 103), 0x7F800000U},
      {"just below halfway to 2^128", X::from_parts(false, 0xFFFFFF7FFFFFFFFFU, 64), 0x7F7FFFFFU},
      {"-2^200: -infinity", X::from_parts(true, 1, 200), 0xFF800000U},
      {"2^-149", X::from_parts(false, 1, -149), 0x00000001U},
      {"2^-150: tie, down to 0", X::from_parts(false, 1, -150), 0x00000000U},
      {"-2^-150: tie, down to -0", X::from_parts(true, 1, -150), 0x80000000U},
      {"just above 2^-150: up", X::from_parts(false, top | 1, -213), 0x00000001U},
      {"3 * 2^-150: tie, up to even 2", X::from_parts(false, 3, -150), 0x00000002U},
      {"5 * 2^-151: 1.25 units, down", X::from_parts(false, 5, -151), 0x00000001U},
      {"below the smallest normal, tie: up", X::from_parts(false, 0xFFFFFF, -150), 0x00800000U},
      {"2^-16000: 0", X::from_parts(false, 1, -16000), 0x00000000U},
      {"smallest extended denormal", X::from_parts(true, 1, -16445), 0x80000000U},
  };
  for (const Row& row : rows)
    EXPECT_EQ(float_bits(row.value.to_float()), row.expected) << row.what << " " << hex(row.value.bits());
}

TYPED_TEST(ExtendedTable, OperationsRoundAt64BitsToNearestEven) {
  using X = TypeParam;
  struct Row {
    const char* what;
    X value;
    const char* bits;
  };
  const X one = X::from_int(1);
  // In the cube, the first product is 2^64 + 2^33 + 1, one bit too long; the tie drops the 1. The
  // second product is then exactly 2^96 + 3 * 2^64 + 2^33, whose significand ends in 1. Rounding
  // the exact cube once would end in 2, so the row fails if the intermediate product keeps extra
  // precision. Just below 1 the spacing is 2^-64, which is why 1 - 2^-64 is exact and 1 - 2^-65 is
  // a tie.
  const Row rows[] = {
      {"1 + 2^-64: tie, down to even", one + X::from_parts(false, 1, -64), "3FFF:8000000000000000"},
      {"(1 + 2^-63) + 2^-64: tie, up to even", X::from_parts(false, top | 1, -63) + X::from_parts(false, 1, -64),
       "3FFF:8000000000000002"},
      {"1 + 2^-64 + 2^-120: up", one + X::from_parts(false, (std::uint64_t{1} << 56) | 1, -120),
       "3FFF:8000000000000001"},
      {"1 - 2^-65: tie, up to 1", one - X::from_parts(false, 1, -65), "3FFF:8000000000000000"},
      {"1 - 2^-64: exact", one - X::from_parts(false, 1, -64), "3FFE:FFFFFFFFFFFFFFFF"},
      {"(2^64 - 1) + 0.5 carries", X::from_parts(false, ~std::uint64_t{0}, 0) + X::from_parts(false, 1, -1),
       "403F:8000000000000000"},
      {"cancellation is exact", X::from_parts(false, top | 3, -63) - X::from_parts(false, top | 1, -63),
       "3FC1:8000000000000000"},
      {"(2^32 + 1)^3 rounds twice",
       X::from_parts(false, 0x100000001U, 0) * X::from_parts(false, 0x100000001U, 0) *
           X::from_parts(false, 0x100000001U, 0),
       "405F:8000000180000001"},
      {"largest * 2: infinity", X::from_parts(false, ~std::uint64_t{0}, 16320) * X::from_int(2),
       "7FFF:8000000000000000"},
      {"1 / -0: -infinity", one / X::from_float(-0.0f), "FFFF:8000000000000000"},
      {"2^-16382 / 2: denormal", X::from_parts(false, 1, -16382) / X::from_int(2), "0000:4000000000000000"},
      {"smallest denormal / 2: tie, down to 0", X::from_parts(false, 1, -16445) / X::from_int(2),
       "0000:0000000000000000"},
      {"3 * smallest denormal / 2: tie, up to 2", X::from_parts(false, 3, -16445) / X::from_int(2),
       "0000:0000000000000002"},
      {"denormal * 2^63 is normal again", X::from_parts(false, 1, -16445) * X::from_parts(false, 1, 63),
       "0001:8000000000000000"},
  };
  for (const Row& row : rows) EXPECT_EQ(hex(row.value.bits()), row.bits) << row.what;
}

TYPED_TEST(ExtendedTable, SignedZerosAndNaN) {
  using X = TypeParam;
  const X pz = X::from_float(0.0f), nz = X::from_float(-0.0f), one = X::from_int(1);
  // Under rounding to nearest, zeros of opposite sign add to +0 and only two negative zeros add to
  // -0. nz - pz adds two negative zeros, so it stays negative, whereas one - one cancels to +0.
  EXPECT_EQ(hex((pz + nz).bits()), "0000:0000000000000000");
  EXPECT_EQ(hex((nz + nz).bits()), "8000:0000000000000000");
  EXPECT_EQ(hex((nz - pz).bits()), "8000:0000000000000000");
  EXPECT_EQ(hex((one - one).bits()), "0000:0000000000000000");
  EXPECT_EQ(hex((nz * one).bits()), "8000:0000000000000000");
  // Negation has to flip the sign bit; computing 0 - x would give +0 here.
  EXPECT_EQ(hex((-pz).bits()), "8000:0000000000000000");
  // The two zeros compare equal although their bits differ, so is_negative is what tells them
  // apart.
  EXPECT_TRUE(pz == nz);
  EXPECT_FALSE(nz < pz);
  EXPECT_TRUE(nz >= pz);
  EXPECT_TRUE(nz.is_negative());
  EXPECT_FALSE(pz.is_negative());

  // Invalid operations give the default NaN; stored, it is the float default NaN.
  const X inf = X::from_float(std::numeric_limits<float>::infinity());
  const X invalid[] = {inf - inf, pz * inf, pz / nz, inf / inf};
  for (const X& x : invalid) {
    // The default NaN has its sign set and only the top two significand bits. The store keeps the
    // sign and the quiet bit, which gives 0xFFC00000.
    EXPECT_EQ(hex(x.bits()), "FFFF:C000000000000000");
    EXPECT_TRUE(x.is_nan());
    EXPECT_EQ(float_bits(x.to_float()), 0xFFC00000U);
  }
  // A NaN is unordered: every comparison is false, even with itself.
  const X nan = X::from_float(std::bit_cast<float>(0x7FC12345U));
  // The 23 fraction bits move to just below the explicit leading bit: 0xC12345 shifted left by 40.
  // The next lines require this payload to survive a store and an addition, and negation to change
  // nothing but the sign.
  EXPECT_EQ(hex(nan.bits()), "7FFF:C123450000000000");
  EXPECT_EQ(float_bits(nan.to_float()), 0x7FC12345U);
  EXPECT_EQ(hex((nan + one).bits()), "7FFF:C123450000000000");
  EXPECT_EQ(hex((-nan).bits()), "FFFF:C123450000000000");
  // The list includes nan itself, so the loop also covers the comparison with itself. A <= or >=
  // built by negating > or < would return true here and fail.
  for (const X& other : {nan, one, inf, pz}) {
    EXPECT_FALSE(nan == other);
    EXPECT_FALSE(nan < other);
    EXPECT_FALSE(nan <= other);
    EXPECT_FALSE(nan > other);
    EXPECT_FALSE(nan >= other);
    EXPECT_FALSE(other < nan);
  }
  // A signalling NaN is quieted by the conversion.
  EXPECT_EQ(hex(X::from_float(std::bit_cast<float>(0xFF800001U)).bits()), "FFFF:C000010000000000");
}

TYPED_TEST(ExtendedTable, ComparisonsAreExact) {
  using X = TypeParam;
  const X a = X::from_parts(false, top, -63);      // 1
  const X b = X::from_parts(false, top | 1, -63);  // 1 + 2^-63: not a float, still ordered
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(a <= b);
  EXPECT_FALSE(a == b);
  // Between negative values the order of the magnitudes is reversed, so comparing the raw exponent
  // and significand is not enough.
  EXPECT_TRUE(-b < -a);
  EXPECT_TRUE(-a < b);
  // The smallest denormal must stay distinct from zero; flushing it would make the two equal.
  EXPECT_TRUE(X::from_parts(false, 1, -16445) > X::from_float(0.0f));
  EXPECT_TRUE(X::from_float(-1e30f) < X::from_parts(true, 1, -16445));
  const X inf = X::from_float(std::numeric_limits<float>::infinity());
  // The left side is the largest finite value, with exponent field 0x7FFE, directly below
  // infinity's 0x7FFF.
  EXPECT_TRUE(X::from_parts(false, ~std::uint64_t{0}, 16320) < inf);
  EXPECT_TRUE(-inf < X::from_float(-3.0e38f));
  EXPECT_TRUE(inf == inf);
}

TYPED_TEST(ExtendedTable, NearestEvenToInt64) {
  using X = TypeParam;
  struct Row {
    double value;
    std::int64_t expected;
  };
  // 0.49999999999999994 is the double just below one half: adding 0.5 in double and truncating
  // would give 1. 2.5000000000000004 is just above a tie, so it goes up where 2.5 goes down to 2.
  // Widening a double is exact, so each row still holds its tie or near-tie when it is rounded.
  const Row rows[] = {{2.5, 2},
                      {3.5, 4},
                      {-2.5, -2},
                      {-3.5, -4},
                      {0.5, 0},
                      {-0.5, 0},
                      {1.5, 2},
                      {0.49999999999999994, 0},
                      {2.5000000000000004, 3},
                      {-0.0, 0},
                      {1e18, 1000000000000000000},
                      {-9223372036854775808.0, std::numeric_limits<std::int64_t>::min()}};
  for (const Row& row : rows) EXPECT_EQ(X::from_double(row.value).to_int64_nearest_even(), row.expected) << row.value;
  // 2^63 - 1/2 is a tie that rounds up out of range; 2^63 - 3/2 one that stays.
  EXPECT_EQ(X::from_parts(false, ~std::uint64_t{0}, -1).to_int64_nearest_even(),
            std::numeric_limits<std::int64_t>::min());
  // 2^63 - 3/2 lies between 2^63 - 2 and 2^63 - 1; the even neighbour is the lower one, which is
  // INT64_MAX - 1.
  EXPECT_EQ(X::from_parts(false, ~std::uint64_t{0} - 2, -1).to_int64_nearest_even(),
            std::numeric_limits<std::int64_t>::max() - 1);
  // All 63 bits fit in the significand, so the value returns unchanged; a detour through double
  // would round it to 2^63, out of range.
  EXPECT_EQ(X::from_int(std::numeric_limits<std::int64_t>::max()).to_int64_nearest_even(),
            std::numeric_limits<std::int64_t>::max());
  // Out-of-range input yields INT64_MIN, the same result as a genuine -2^63, so a caller cannot
  // tell the two apart from the return value alone.
  EXPECT_EQ(X::from_parts(false, 1, 63).to_int64_nearest_even(), std::numeric_limits<std::int64_t>::min());
}

// The option the build was configured with (SERIES_SOFT_EXTENDED, handed to
// this test on its own as SOFT_EXTENDED_OPTION) against the arithmetic the
// header chose from what the library passed on: with the option on, the
// software format even where the hardware one exists; off, the hardware
// format wherever there is one.
#ifndef SOFT_EXTENDED_OPTION
#error "the build hands its SERIES_SOFT_EXTENDED option to this test as SOFT_EXTENDED_OPTION"
#endif
// A plain TEST, because it examines the alias series::Extended and not one implementation at a
// time.
TEST(ExtendedChoice, BuildOptionSelectsTheImplementation) {
  constexpr bool soft_asked = SOFT_EXTENDED_OPTION != 0;
#ifdef SERIES_HAVE_HARD_EXTENDED
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // arguments.
  EXPECT_EQ((std::is_same_v<series::Extended, series::SoftExtended>), soft_asked);
  // Together with the check above, this also rules out that the alias names some third type, which
  // would fail one of the two.
  EXPECT_EQ((std::is_same_v<series::Extended, series::HardExtended>), !soft_asked);
#else
  static_cast<void>(soft_asked);  // no hardware format here: the software one either way
  EXPECT_TRUE((std::is_same_v<series::Extended, series::SoftExtended>));
#endif
}

}  // namespace

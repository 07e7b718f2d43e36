// The software extended format against the hardware's, bit for bit, on
// millions of random operands per run: every operation the series programs
// use, with operand generators biased toward the hard cases (ties at the
// 64-bit and at the 24-bit rounding, cancellation, denormal and float
// subnormal results, overflow, signed zeros, infinities, NaN, and the
// float-widened operands the programs actually use). NaN results are
// compared bit for bit too: the x87 chooses its NaN results deterministically.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <tuple>
#include <utility>

#include "series/extended.hpp"
#include "tests/instrumented.hpp"

namespace {

using series::ExtendedBits;
using series::SoftExtended;

constexpr int scale_down = tests::sanitizer ? 50 : 1;

// The seed is fixed so a failure reproduces; SERIES_TEST_SEED overrides it.
std::uint64_t seed() {
  static const std::uint64_t value = [] {
    const char* text = std::getenv("SERIES_TEST_SEED");
    const std::uint64_t s = text != nullptr ? std::strtoull(text, nullptr, 0) : 0x5EED1E5ULL;
    std::cout << "random seed 0x" << std::hex << s << std::dec << " (SERIES_TEST_SEED to change)\n";
    return s;
  }();
  return value;
}

[[maybe_unused]] std::string hex(ExtendedBits b) {  // unused without the hardware format
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016llX", static_cast<unsigned>(b.sign_exponent),
                static_cast<unsigned long long>(b.significand));
  return text;
}

constexpr std::uint64_t top = std::uint64_t{1} << 63;
constexpr int bias = 16383;

// Random operands, TestFloat-style: mostly structured values whose bits come
// in long runs, so that carries, borrows and exact halves are common.
class Operands {
 public:
  explicit Operands(std::uint64_t salt) : rng_(seed() ^ (salt * 0x9E3779B97F4A7C15ULL)) {}

  std::uint64_t bits() { return rng_(); }
  std::uint64_t below(std::uint64_t n) { return bits() % n; }
  int between(int lo, int hi) { return lo + static_cast<int>(below(static_cast<std::uint64_t>(hi - lo + 1))); }
  bool one_in(std::uint64_t n) { return below(n) == 0; }

  // 64 bits made of runs of ones and zeros, or a few other shapes.
  std::uint64_t pattern() {
    switch (below(6)) {
      case 0: return bits();
      case 1: {  // a single run of ones
        const int from = between(0, 63), length = between(1, 64 - from);
        return (length == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << length) - 1)) << from;
      }
      case 2:  // a few bits set
        return (std::uint64_t{1} << below(64)) | (std::uint64_t{1} << below(64)) |
               (one_in(2) ? std::uint64_t{1} << below(64) : 0);
      default: {
        std::uint64_t v = 0;
        int pos = 0;
        bool ones = one_in(2);
        while (pos < 64) {
          const int length = between(1, 24);
          if (ones) v |= (length >= 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << length) - 1)) << pos;
          pos += length;
          ones = !ones;
        }
        return v;
      }
    }
  }

  std::uint64_t significand() { return top | pattern(); }

  // A significand whose bits below `position` are a tie (1000...), just
  // below one (0111...) or just above one (1000...01), the bits above random.
  std::uint64_t near_tie(int position) {
    const std::uint64_t half = std::uint64_t{1} << position;
    const std::uint64_t low_mask = position == 63 ? ~std::uint64_t{0} : (half << 1) - 1;
    std::uint64_t low = half;
    switch (below(4)) {
      case 0: low = half - 1; break;
      case 1: low = half + 1; break;
      case 2: low = half | (pattern() & (half - 1) & ~std::uint64_t{0xFF}); break;
      default: break;
    }
    return top | (pattern() & ~low_mask) | low;
  }

  ExtendedBits normal(int exponent) {
    exponent = exponent < 1 ? 1 : exponent > 0x7FFE ? 0x7FFE : exponent;
    return {static_cast<std::uint16_t>((one_in(2) ? 0x8000 : 0) | exponent), significand()};
  }

  float any_float() {
    std::uint32_t u = static_cast<std::uint32_t>(bits());
    const std::uint32_t sign = u & 0x80000000U;
    const auto frac = static_cast<std::uint32_t>(pattern() >> 41);
    switch (below(8)) {
      case 0: break;                                                                            // any bits
      case 1: u = sign | frac; break;                                                           // subnormal or zero
      case 2: u = sign | (static_cast<std::uint32_t>(between(250, 255)) << 23) | frac; break;   // huge, inf, NaN
      case 3: u = sign | (one_in(2) ? 0U : 0x7F800000U) | (one_in(2) ? 0U : frac); break;       // 0, inf, NaN
      default: u = sign | (static_cast<std::uint32_t>(between(100, 150)) << 23) | frac; break;  // near 1
    }
    return std::bit_cast<float>(u);
  }

  double any_double() {
    std::uint64_t u = bits();
    const std::uint64_t sign = u & top;
    const std::uint64_t frac = pattern() >> 12;
    switch (below(6)) {
      case 0: break;
      case 1: u = sign | frac; break;
      case 2: u = sign | (std::uint64_t{0x7FF} << 52) | (one_in(2) ? 0 : frac); break;
      default: u = sign | (static_cast<std::uint64_t>(between(900, 1150)) << 52) | frac; break;
    }
    return std::bit_cast<double>(u);
  }

  std::int64_t any_int() {
    const auto length = below(65);
    const std::uint64_t v = length == 64 ? pattern() : pattern() & ((std::uint64_t{1} << length) - 1);
    return std::bit_cast<std::int64_t>(one_in(2) ? std::uint64_t{0} - v : v);
  }

  ExtendedBits special() {
    const std::uint16_t sign = one_in(2) ? 0x8000 : 0;
    switch (below(12)) {
      case 0: return {sign, 0};                                         // zero
      case 1: return {static_cast<std::uint16_t>(sign | 0x7FFF), top};  // infinity
      case 2:
        return {static_cast<std::uint16_t>(sign | 0x7FFF),
                top | (std::uint64_t{1} << 62) | (pattern() >> 2)};                              // quiet NaN
      case 3: return {static_cast<std::uint16_t>(sign | 0x7FFF), top | ((pattern() >> 2) | 1)};  // signalling NaN
      case 4: return {0xFFFF, 0xC000000000000000ULL};                                            // the default NaN
      case 5: return {static_cast<std::uint16_t>(sign | 0x7FFE), ~std::uint64_t{0}};             // largest
      case 6: return {static_cast<std::uint16_t>(sign | 1), top};                                // smallest normal
      case 7: return {sign, std::uint64_t{1} << below(63)};  // a power-of-two denormal
      case 8: return {sign, pattern() >> between(1, 63)};    // denormal
      case 9: return {static_cast<std::uint16_t>(sign | between(1, 0x7FFF)), pattern() >> 1};  // refused
      case 10: return {sign, top | pattern()};                                                 // pseudo-denormal
      default: return {sign, 1};                                                               // smallest denormal
    }
  }

  // Any operand, weighted toward the interesting ones.
  ExtendedBits operand() {
    switch (below(20)) {
      case 0:
      case 1: return special();
      case 2:
      case 3:
      case 4:
      case 5: return SoftExtended::from_float(any_float()).bits();
      case 6: return SoftExtended::from_double(any_double()).bits();
      case 7: return SoftExtended::from_int(any_int()).bits();
      case 8: return normal(between(1, 0x7FFE));
      case 9: return normal(between(1, 200));                 // near the denormal range
      case 10: return normal(between(0x7FFE - 200, 0x7FFE));  // near overflow
      default: return normal(bias + between(-80, 80));
    }
  }

  // A second operand related to the first: the same exponent or a close one
  // (cancellation), 63 to 66 places down (ties in the sum), a neighbour.
  ExtendedBits partner(ExtendedBits a) {
    const int ea = a.sign_exponent & 0x7FFF;
    const std::uint16_t sign = one_in(2) ? 0x8000 : 0;
    switch (below(6)) {
      case 0: return operand();
      case 1: return {static_cast<std::uint16_t>(normal(ea + between(-3, 3)).sign_exponent), significand()};
      case 2: {
        const ExtendedBits b = normal(ea - between(62, 67));
        return {b.sign_exponent, one_in(2) ? top : b.significand};
      }
      case 3:
        return {static_cast<std::uint16_t>((a.sign_exponent & 0x7FFF) | sign),
                a.significand + (bits() & 3) - 1};  // (may leave the normal range: fine)
      case 4: return {static_cast<std::uint16_t>((a.sign_exponent & 0x7FFF) | sign), a.significand};
      default: return SoftExtended::from_float(any_float()).bits();
    }
  }

  // A divisor or factor that puts the result near the denormal range or
  // near overflow.
  ExtendedBits scaler(ExtendedBits a, bool for_division) {
    const int ea = a.sign_exponent & 0x7FFF;
    const int target = one_in(2) ? between(-70, 3) : between(0x7FFE - 3, 0x7FFE + 2);
    const int eb = for_division ? ea - target + bias : target - ea + bias;
    if (eb < 1 || eb > 0x7FFE) return operand();
    return normal(eb);
  }

  // A product or quotient of a power of two and a significand that is near
  // a tie at exactly the place where its denormal result is rounded.
  std::pair<ExtendedBits, ExtendedBits> denormal_tie(bool for_division) {
    const int shift = between(1, 66);  // how far the result falls below the normal range
    const std::uint16_t sign = one_in(2) ? 0x8000 : 0;
    const int ex = for_division ? between(1, 0x7FFE - bias - 70) : between(1, bias - 100);
    const int ep = for_division ? ex + bias - 1 + shift : 1 - shift - ex + bias;
    const ExtendedBits x{static_cast<std::uint16_t>(sign | ex), near_tie(shift > 64 ? 63 : shift - 1)};
    const ExtendedBits p{static_cast<std::uint16_t>((one_in(2) ? 0x8000 : 0) | ep), top};
    return {x, p};
  }

  // An operand for the store to float: around the float range's ends, with
  // its bits near a tie at the position the store rounds at.
  ExtendedBits for_store() {
    int e = 0;  // the unbiased exponent
    switch (below(5)) {
      case 0: e = between(-160, -125); break;
      case 1: e = between(125, 129); break;
      case 2: return operand();
      default: e = between(-126, 127); break;
    }
    const int float_field = e + 127;
    const int position = float_field >= 1 ? 39 : 39 + (1 - float_field) > 63 ? 63 : 39 + (1 - float_field);
    return {static_cast<std::uint16_t>((one_in(2) ? 0x8000 : 0) | (e + bias)), near_tie(position)};
  }

  // An operand for rounding to a whole number: ties at the units place.
  ExtendedBits for_rounding() {
    if (one_in(8)) return operand();
    const int e = between(-3, 64);
    const std::uint64_t sig = (e >= 0 && e <= 62 && one_in(2)) ? near_tie(62 - e) : significand();
    return {static_cast<std::uint16_t>((one_in(2) ? 0x8000 : 0) | (e + bias)), sig};
  }

 private:
  std::mt19937_64 rng_;
};

#ifdef SERIES_HAVE_HARD_EXTENDED

using series::HardExtended;

HardExtended hard(ExtendedBits b) { return HardExtended::from_bits(b); }
SoftExtended soft(ExtendedBits b) { return SoftExtended::from_bits(b); }

// Counts disagreements and reports the first few with their operands.
class Mismatches {
 public:
  explicit Mismatches(const char* operation) : operation_(operation) {}
  ~Mismatches() { EXPECT_EQ(count_, 0) << count_ << " disagreements in " << operation_; }
  Mismatches(const Mismatches&) = delete;
  Mismatches& operator=(const Mismatches&) = delete;

  // `operands` makes the text naming the operands, only when it is needed.
  template <class Value, class Text>
  void check(const Value& hardware, const Value& software, Text operands) {
    if (hardware == software) [[likely]]
      return;
    if (++count_ <= 8)
      ADD_FAILURE() << operation_ << "(" << operands() << "): hardware " << show(hardware) << ", software "
                    << show(software);
  }

 private:
  static std::string show(ExtendedBits b) { return hex(b); }
  static std::string show(std::uint32_t u) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(u));
    return text;
  }
  static std::string show(std::int64_t v) { return std::to_string(v); }
  static std::string show(bool v) { return v ? "true" : "false"; }

  const char* operation_;
  int count_ = 0;
};

std::string pair_text(ExtendedBits a, ExtendedBits b) { return hex(a) + ", " + hex(b); }

constexpr int arithmetic_count = 1'000'000 / scale_down;

template <class Op>
void binary_operation(const char* name, std::uint64_t salt, int count, Op op, bool scaled, bool for_division) {
  Operands gen(salt);
  Mismatches m(name);
  for (int n = 0; n < count; ++n) {
    ExtendedBits a = gen.operand();
    ExtendedBits b = gen.partner(a);
    if (scaled && gen.one_in(3)) b = gen.scaler(a, for_division);
    if (scaled && gen.one_in(4)) std::tie(a, b) = gen.denormal_tie(for_division);
    m.check(op(hard(a), hard(b)).bits(), op(soft(a), soft(b)).bits(), [&] { return pair_text(a, b); });
    m.check(op(hard(b), hard(a)).bits(), op(soft(b), soft(a)).bits(), [&] { return pair_text(b, a); });
  }
}

TEST(ExtendedDifferential, Add) {
  binary_operation(
      "add", 1, arithmetic_count, [](auto x, auto y) { return x + y; }, false, false);
}

TEST(ExtendedDifferential, Subtract) {
  binary_operation(
      "sub", 2, arithmetic_count, [](auto x, auto y) { return x - y; }, false, false);
}

TEST(ExtendedDifferential, Multiply) {
  binary_operation(
      "mul", 3, arithmetic_count, [](auto x, auto y) { return x * y; }, true, false);
}

TEST(ExtendedDifferential, Divide) {
  binary_operation(
      "div", 4, arithmetic_count, [](auto x, auto y) { return x / y; }, true, true);
}

TEST(ExtendedDifferential, Negate) {
  Operands gen(5);
  Mismatches m("neg");
  for (int n = 0; n < arithmetic_count / 10; ++n) {
    const ExtendedBits a = gen.operand();
    m.check((-hard(a)).bits(), (-soft(a)).bits(), [&] { return hex(a); });
  }
}

// The programs' own operands: floats widened, the quotient of 1 or -1 by a
// float, sums of floats, each stored back to float.
TEST(ExtendedDifferential, FloatOperandsAsTheProgramsUseThem) {
  Operands gen(6);
  Mismatches m("float expression");
  const float minus_one = -1.0f;
  for (int n = 0; n < arithmetic_count; ++n) {
    const float x = gen.any_float();
    const float y =
        gen.one_in(2)
            ? gen.any_float()
            : std::bit_cast<float>(std::bit_cast<std::uint32_t>(x) ^ static_cast<std::uint32_t>(gen.below(1U << 24)));
    const auto text = [&] {
      return std::to_string(std::bit_cast<std::uint32_t>(x)) + ", " + std::to_string(std::bit_cast<std::uint32_t>(y));
    };
    auto bits_of = [](float f) { return std::bit_cast<std::uint32_t>(f); };
    const HardExtended hx = HardExtended::from_float(x), hy = HardExtended::from_float(y);
    const SoftExtended sx = SoftExtended::from_float(x), sy = SoftExtended::from_float(y);
    m.check(bits_of((hx + hy).to_float()), bits_of((sx + sy).to_float()), [&] { return "sum " + text(); });
    m.check(bits_of((HardExtended::from_float(1.0f) / hx).to_float()),
            bits_of((SoftExtended::from_float(1.0f) / sx).to_float()), [&] { return "reciprocal " + text(); });
    m.check(bits_of((HardExtended::from_float(minus_one) / hx + HardExtended::from_float(1.0f) / hy).to_float()),
            bits_of((SoftExtended::from_float(minus_one) / sx + SoftExtended::from_float(1.0f) / sy).to_float()),
            [&] { return "pair " + text(); });
  }
}

TEST(ExtendedDifferential, StoreToFloat) {
  Operands gen(7);
  Mismatches m("to_float");
  for (int n = 0; n < 2 * arithmetic_count; ++n) {
    const ExtendedBits a = gen.for_store();
    m.check(std::bit_cast<std::uint32_t>(hard(a).to_float()), std::bit_cast<std::uint32_t>(soft(a).to_float()),
            [&] { return hex(a); });
  }
}

TEST(ExtendedDifferential, Conversions) {
  Operands gen(8);
  Mismatches f("from_float"), d("from_double"), i("from_int");
  for (int n = 0; n < arithmetic_count; ++n) {
    const float x = gen.any_float();
    f.check(HardExtended::from_float(x).bits(), SoftExtended::from_float(x).bits(),
            [&] { return std::to_string(std::bit_cast<std::uint32_t>(x)); });
    const double y = gen.any_double();
    d.check(HardExtended::from_double(y).bits(), SoftExtended::from_double(y).bits(),
            [&] { return std::to_string(std::bit_cast<std::uint64_t>(y)); });
    const std::int64_t z = gen.any_int();
    i.check(HardExtended::from_int(z).bits(), SoftExtended::from_int(z).bits(), [&] { return std::to_string(z); });
  }
}

TEST(ExtendedDifferential, NearestEvenToInt64) {
  Operands gen(9);
  Mismatches m("to_int64_nearest_even");
  for (int n = 0; n < arithmetic_count; ++n) {
    const ExtendedBits a = gen.for_rounding();
    m.check(hard(a).to_int64_nearest_even(), soft(a).to_int64_nearest_even(), [&] { return hex(a); });
  }
}

TEST(ExtendedDifferential, Comparisons) {
  Operands gen(10);
  Mismatches eq("=="), lt("<"), le("<="), gt(">"), ge(">="), nan("is_nan"), neg("is_negative");
  for (int n = 0; n < arithmetic_count; ++n) {
    const ExtendedBits a = gen.operand();
    const ExtendedBits b = gen.partner(a);
    const auto text = [&] { return pair_text(a, b); };
    const HardExtended ha = hard(a), hb = hard(b);
    const SoftExtended sa = soft(a), sb = soft(b);
    eq.check(ha == hb, sa == sb, text);
    lt.check(ha < hb, sa < sb, text);
    le.check(ha <= hb, sa <= sb, text);
    gt.check(ha > hb, sa > sb, text);
    ge.check(ha >= hb, sa >= sb, text);
    nan.check(ha.is_nan(), sa.is_nan(), [&] { return hex(a); });
    neg.check(ha.is_negative(), sa.is_negative(), [&] { return hex(a); });
  }
}

// The series loops themselves, term by term, for their first terms.
TEST(ExtendedDifferential, SeriesLoops) {
  Mismatches harmonic("harmonic sum"), quarter_pi("quarter-pi sum");
  float hs = 0, ss = 0, hi = 1, si = 1;
  float hp = 0, sp = 0, hq = 3, sq = 3;
  const int terms = 300'000 / scale_down;
  for (int n = 0; n < terms; ++n) {
    const float hel = (HardExtended::from_float(1.0f) / HardExtended::from_float(hi)).to_float();
    const float sel = (SoftExtended::from_float(1.0f) / SoftExtended::from_float(si)).to_float();
    hs = (HardExtended::from_float(hel) + HardExtended::from_float(hs)).to_float();
    ss = (SoftExtended::from_float(sel) + SoftExtended::from_float(ss)).to_float();
    hi = (HardExtended::from_float(1.0f) + HardExtended::from_float(hi)).to_float();
    si = (SoftExtended::from_float(1.0f) + SoftExtended::from_float(si)).to_float();
    harmonic.check(std::bit_cast<std::uint32_t>(hs), std::bit_cast<std::uint32_t>(ss),
                   [&] { return std::to_string(n); });

    const float hpair =
        (HardExtended::from_double(-1.0) / HardExtended::from_float(hq) +
         HardExtended::from_float(1.0f) / (HardExtended::from_float(hq) + HardExtended::from_float(2.0f)))
            .to_float();
    const float spair =
        (SoftExtended::from_double(-1.0) / SoftExtended::from_float(sq) +
         SoftExtended::from_float(1.0f) / (SoftExtended::from_float(sq) + SoftExtended::from_float(2.0f)))
            .to_float();
    hp = (HardExtended::from_float(hpair) + HardExtended::from_float(hp)).to_float();
    sp = (SoftExtended::from_float(spair) + SoftExtended::from_float(sp)).to_float();
    hq = (HardExtended::from_float(4.0f) + HardExtended::from_float(hq)).to_float();
    sq = (SoftExtended::from_float(4.0f) + SoftExtended::from_float(sq)).to_float();
    quarter_pi.check(std::bit_cast<std::uint32_t>(hp), std::bit_cast<std::uint32_t>(sp),
                     [&] { return std::to_string(n); });
  }
}

#else

TEST(ExtendedDifferential, NeedsTheHardwareFormat) { GTEST_SKIP() << "long double is not the x87 format here"; }

#endif

}  // namespace

// harmsum on the scripted console: the line written for each accuracy, the
// passes of its loop, and agreement with the series taken literally, also
// where harmsum stops early because its sum has settled.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "platform/core/key.hpp"
#include "platform/core/scripted.hpp"
#include "series/extended.hpp"
#include "series/frame.hpp"
#include "series/programs.hpp"
#include "tests/series/support.hpp"

namespace {

using platform::ScriptedStdConsole;
using series::x;
using series_test::prompt;

std::string run_typed(const std::string& typed) {
  ScriptedStdConsole console(typed + "\n", /*terminal=*/false);
  EXPECT_EQ(platform::run_scripted<platform::StdConsole>(series::harmsum, console), 0);
  EXPECT_EQ(console.errors, "");
  return console.output;
}

using HarmCase = series_test::SeriesCase;

class HarmsumAccuracy : public testing::TestWithParam<HarmCase> {};

TEST_P(HarmsumAccuracy, WritesTheSumUpToTheFirstTermBelowTheAccuracy) {
  const HarmCase& c = GetParam();
  // Ctrl-C at the wait is an ordinary key.
  series_test::expect_one_answer_on_terminal(series::harmsum, c.typed, platform::char_key(3), c.line);

  const series::HarmonicSeries s = series::harmonic_series(std::strtof(c.typed, nullptr));
  EXPECT_TRUE(s.ends);
  EXPECT_EQ(s.passes, c.passes);
  EXPECT_EQ(s.i, c.i);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HarmsumAccuracy,
    testing::Values(HarmCase{"1", 2, 3, "Suma 1.500000 z dokladnoscia 1.000000"},
                    HarmCase{"0.5", 3, 4, "Suma 1.833333 z dokladnoscia 0.500000"},
                    // The term 1/10 equals the stored accuracy, so 1/11 is added too
                    // (10 terms and 2.928968 if el were held wider than eps).
                    HarmCase{"0.1", 11, 12, "Suma 3.019877 z dokladnoscia 0.100000"},
                    HarmCase{"0.01", 101, 102, "Suma 5.197279 z dokladnoscia 0.010000"},
                    HarmCase{"0.001", 1001, 1002, "Suma 7.486477 z dokladnoscia 0.001000"},
                    HarmCase{"0.0001", 10001, 10002, "Suma 9.787713 z dokladnoscia 0.000100"},
                    HarmCase{"0.00001", 100001, 100002, "Suma 12.090860 z dokladnoscia 0.000010"},
                    HarmCase{"0.000001", 1000001, 1000002, "Suma 14.357359 z dokladnoscia 0.000001"},
                    HarmCase{"0.0000001", 10000001, 10000002, "Suma 15.403683 z dokladnoscia 0.000000"},
                    HarmCase{"0.00000006", 16666669, 16666670, "Suma 15.403683 z dokladnoscia 0.000000"},
                    // The smallest accuracy that ends the loop: every pass up to i = 2^24,
                    // where i stops growing.
                    HarmCase{"0.00000005960465", 16777216, 16777216, "Suma 15.403683 z dokladnoscia 0.000000"},
                    HarmCase{"0.25", 5, 6, "Suma 2.283334 z dokladnoscia 0.250000"},
                    HarmCase{"0.0078125", 129, 130, "Suma 5.440899 z dokladnoscia 0.007812"},
                    HarmCase{"0.9999999", 2, 3, "Suma 1.500000 z dokladnoscia 1.000000"}));

// Accuracies that no term ever falls below: the literal loop would run for
// ever; harmsum writes the sum it has settled on.
TEST(HarmsumNeverEndingLoop, WritesTheSettledSum) {
  // Each of these sums two million terms before it settles: fewer of them
  // when instrumented.
#ifdef TESTS_SLOW
  const char* const typed_accuracies[] = {"-0", "0,5"};
  const float accuracies[] = {std::ldexp(1.0f, -24)};
#else
  const char* const typed_accuracies[] = {
      "0", "-0", "1e-40", "1e-50", "-1e-45", "0,5", "-1.401e-45", "-7.1e-46", "0.000000059604644775390625"};
  const float accuracies[] = {0.0f, -0.0f, 1e-40f, std::ldexp(1.0f, -24)};
#endif
  for (const char* typed : typed_accuracies) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(run_typed(typed), prompt + "Suma 15.403683 z dokladnoscia 0.000000");
  }
  for (float eps : accuracies) {
    for (const series::HarmonicSeries& s :
         {series::harmonic_series(eps), series::harmonic_series_extended(eps), series::harmonic_series(eps, 2)}) {
      EXPECT_FALSE(s.ends) << eps;
      EXPECT_EQ(s.suma, std::bit_cast<float>(0x4176757Cu));  // 15.403682708740234375
    }
  }
}

// The series exactly as stated, a pass at a time.
struct LiteralLoop {
  float suma = 0.0f;
  float el = 1.0f;
  float i = 1.0f;
  std::int64_t passes = 0;

  bool goes_on(float eps) const { return x(el) >= x(eps); }
  void pass() {
    el = (x(1.0f) / x(i)).to_float();
    suma = (x(el) + x(suma)).to_float();
    i = (x(1.0f) + x(i)).to_float();
    ++passes;
  }
};

// The literal loop with no early stop.
series::HarmonicSeries literal_harmonic_series(float eps) {
  LiteralLoop loop;
  while (loop.goes_on(eps)) loop.pass();
  return {loop.suma, loop.el, loop.i, loop.passes, true};
}

// From pass 2^24 on every term is 2^-24: the passes where the loop can end
// lie below it. Instrumented builds walk the first sixteenth of them.
constexpr std::int64_t last_distinct_pass = std::int64_t{1} << 24;
constexpr std::int64_t walked_passes = series_test::scale == 1 ? last_distinct_pass : last_distinct_pass / 16;

// The bisection for the last pass against the literal loop's terms: for
// every accuracy between a term and the one before it, the loop ends at
// that term's pass. Checked at both ends of the interval, for every pass
// where the term steps down, up to 4096, and for one in 64 of them after.
TEST(HarmsumLastPass, IsThePassOfTheFirstTermBelowTheAccuracy) {
  LiteralLoop loop;
  loop.pass();
  std::int64_t steps = 0;
  while (loop.passes < walked_passes) {
    const float before = loop.el;
    loop.pass();
    if (loop.el == before) continue;
    ++steps;
    if (loop.passes > 4096 && steps % 64 != 0 && loop.passes != last_distinct_pass) continue;
    for (float eps : {before, std::nextafter(loop.el, 1.0f)}) {
      const series::HarmonicEnd end = series::harmonic_last_pass(eps);
      ASSERT_TRUE(end.ends) << eps;
      ASSERT_EQ(end.last, loop.passes) << eps;
    }
  }
  for (float eps : {std::ldexp(1.0f, -24), 1e-30f, 0.0f, -0.0f, -1.0f}) {
    const series::HarmonicEnd end = series::harmonic_last_pass(eps);
    EXPECT_FALSE(end.ends) << eps;
    EXPECT_EQ(end.last, last_distinct_pass) << eps;
  }
}

// A counted run against the passes it stands for: started from the literal
// loop's own sum before pass k, it must leave the sum the loop has after its
// last pass, and never pass `last`. Tried before every pass up to 2^14
// (where the sum still crosses 2, 4 and 8), then before one in 61, each
// with no end near and with an end a few passes on.
TEST(HarmsumRun, LeavesTheSumOfTheLiteralPassesItCounts) {
  struct Pending {
    std::int64_t pass;  // the run's last
    float suma;
    bool operator>(const Pending& other) const { return pass > other.pass; }
  };
  std::priority_queue<Pending, std::vector<Pending>, std::greater<>> pending;
  std::int64_t longest = 0, checked = 0;
  LiteralLoop loop;
  while (loop.passes < walked_passes) {
    const std::int64_t k = loop.passes + 1;
    if (k <= (std::int64_t{1} << 14) || k % 61 == 0) {
      for (const std::int64_t last : {last_distinct_pass, k + k % 7}) {
        const series::HarmonicRun run = series::harmonic_run(loop.suma, k, last);
        if (run.passes == 0) continue;
        ASSERT_GE(run.passes, 2) << k;
        ASSERT_LE(k + run.passes - 1, last) << k;
        pending.push({k + run.passes - 1, run.suma});
        longest = std::max(longest, run.passes);
      }
    }
    loop.pass();
    for (; !pending.empty() && pending.top().pass == loop.passes; pending.pop()) {
      ASSERT_EQ(pending.top().suma, loop.suma) << "run ending at pass " << loop.passes;
      ++checked;
    }
  }
  EXPECT_GT(checked, 1000);
  if (!pending.empty()) {
    EXPECT_GT(pending.top().pass, loop.passes);  // none left behind unchecked
  }
  EXPECT_GT(longest, 1000);  // the shortcut counts long runs, not only pairs
  // Before the first pass the sum is 0, no multiple of a last place.
  EXPECT_EQ(series::harmonic_run(0.0f, 1, last_distinct_pass).passes, 0);
}

std::vector<float> sample_accuracies() {
  // Where the sum settles (term 2^-21) and the loop's last possible end
  // (just above 2^-24), then accuracies spread log-uniformly over the range
  // where the literal loop ends.
#ifdef TESTS_SLOW
  const double smallest = 1e-4;  // keeps the literal loops short
  std::vector<float> eps;
#else
  const double smallest = std::ldexp(1.0, -24);
  const float settle = std::ldexp(1.0f, -21);
  std::vector<float> eps{settle, std::nextafter(settle, 1.0f), std::nextafter(settle, 0.0f),
                         std::nextafter(std::ldexp(1.0f, -24), 1.0f)};
#endif
  std::mt19937_64 random(20261222);
  std::uniform_real_distribution<double> exponent(std::log(smallest), 0.0);
  for (int n = 0; n < 30; ++n) {
    float e = static_cast<float>(std::exp(exponent(random)));
    if (e <= std::ldexp(1.0f, -24)) e = std::nextafter(std::ldexp(1.0f, -24), 1.0f);
    eps.push_back(e);
  }
  for (float e : {1.0f, 0.9999999f, 0.5f, 0.25f, 0.1f, 0.01f, 0.0078125f, 0.001f, 0.0001f}) eps.push_back(e);
#ifndef TESTS_SLOW
  for (float e : {0.00001f, 0.000001f, 0.0000001f, 0.00000006f}) eps.push_back(e);
#endif
  return eps;
}

TEST(HarmsumAgainstLiteralLoop, SameLineAndSameEndStateWhereverTheLoopEnds) {
  for (float eps : sample_accuracies()) {
    char typed[40];
    std::snprintf(typed, sizeof typed, "%.17g", static_cast<double>(eps));
    SCOPED_TRACE(typed);
    const series::HarmonicSeries literal = literal_harmonic_series(eps);
    // The program's loop, the same loop kept to the extended steps, and
    // both looking for runs from the second pass on, where suma still
    // crosses powers of two and terms halfway between two sums are common.
    for (const series::HarmonicSeries& s :
         {series::harmonic_series(eps), series::harmonic_series_extended(eps), series::harmonic_series(eps, 2),
          series::harmonic_series_extended(eps, 2)}) {
      EXPECT_TRUE(s.ends);
      EXPECT_EQ(s.suma, literal.suma);
      EXPECT_EQ(s.el, literal.el);
      EXPECT_EQ(s.i, literal.i);
      EXPECT_EQ(s.passes, literal.passes);
    }
    EXPECT_EQ(run_typed(typed),
              prompt + "Suma " + series::six_decimals(literal.suma) + " z dokladnoscia " + series::six_decimals(eps));
  }
}

// A counted run from any sum, against the literal passes it stands for:
// sums anywhere in [1, 16), sums a few units below a power of two (where a
// run must stop before the last place doubles), and sums whose last place
// puts the first term exactly halfway between two multiples of it (a tie,
// which only a pass of its own decides). Runs are cut at 4096 passes, which
// keeps the literal passes few.
TEST(HarmsumRun, FromAnySumLeavesWhatTheLiteralPassesLeave) {
  auto literal_passes = [&](float suma, std::int64_t k, std::int64_t m) {
    for (std::int64_t j = k; j < k + m; ++j) {
      const float el = (x(1.0f) / x(static_cast<float>(j))).to_float();  // i is j, exactly, below 2^24
      suma = (x(el) + x(suma)).to_float();
    }
    return suma;
  };
  std::mt19937_64 random(20260117);
  std::uniform_real_distribution<double> log_k(std::log(2.0), std::log(static_cast<double>(last_distinct_pass - 1)));
  std::int64_t runs = 0, ties = 0;
  for (int n = 0; n < 3000 / series_test::scale; ++n) {
    const auto k = static_cast<std::int64_t>(std::exp(log_k(random)));
    const auto term_bits = std::bit_cast<std::uint32_t>(1.0f / static_cast<float>(k));
    std::uint32_t sum_bits = 0;
    switch (n % 3) {
      case 0: sum_bits = 0x3F800000U + static_cast<std::uint32_t>(random() % 0x02000000U); break;  // [1, 16)
      case 1:  // 2, 4, 8 or 16 less a few units
        sum_bits = 0x40000000U + static_cast<std::uint32_t>(random() % 4) * 0x00800000U - 1U -
                   static_cast<std::uint32_t>(random() % 4096);
        break;
      default: {
        // d = the exponent gap that makes t / u end in exactly a half.
        const int d = std::countr_zero((term_bits & 0x7FFFFFU) | 0x800000U) + 1;
        if (d > 24) continue;
        sum_bits = (term_bits & 0x7F800000U) + (static_cast<std::uint32_t>(d) << 23) +
                   static_cast<std::uint32_t>(random() % 0x800000U);
        ++ties;
      }
    }
    const float suma = std::bit_cast<float>(sum_bits);
    const series::HarmonicRun run = series::harmonic_run(suma, k, k + 4095);
    if (run.passes == 0) continue;
    ++runs;
    ASSERT_GE(run.passes, 2);
    ASSERT_LE(run.passes, 4096);
    ASSERT_EQ(run.suma, literal_passes(suma, k, run.passes)) << "suma " << suma << " from pass " << k;
  }
  EXPECT_GT(runs, 300 / series_test::scale);
  EXPECT_GT(ties, 300 / series_test::scale);
}

// What lets harmsum's loop run in single-precision operations: a divide or
// an add of two floats, done in extended and rounded to float, is the float
// operation itself. Checked on the loop's own operands and on floats from
// the whole range, subnormal and overflowing results included.
TEST(HarmsumFloatSteps, OneOperationOnTwoFloatsRoundedTwiceIsTheFloatOperation) {
#if FLT_EVAL_METHOD != 0
  GTEST_SKIP() << "float expressions are evaluated wider here; harmsum keeps to the extended steps";
#else
  auto check = [&](float a, float b) {
    // volatile: the float operations done at run time, as the loop does them.
    volatile float va = a, vb = b;
    const float quotient = va / vb, sum = va + vb;
    EXPECT_EQ(std::bit_cast<std::uint32_t>((x(a) / x(b)).to_float()), std::bit_cast<std::uint32_t>(quotient))
        << a << " / " << b;
    EXPECT_EQ(std::bit_cast<std::uint32_t>((x(a) + x(b)).to_float()), std::bit_cast<std::uint32_t>(sum))
        << a << " + " << b;
  };
  std::mt19937 engine(2412);
  auto random = [&] { return static_cast<std::uint32_t>(engine()); };
  for (int n = 0; n < 200000 / series_test::scale; ++n) {
    const auto k = static_cast<float>(1 + random() % (1U << 24));
    const float term = 1.0f / k;
    const float suma = std::bit_cast<float>(0x3F800000U + random() % 0x01800000U);  // 1 to 16
    check(1.0f, k);                                                                 // el = 1 / i and i = 1 + i
    check(term, suma);
    std::uint32_t ua = random() % 0x7F800000U, ub = random() % 0x7F800000U;  // finite, either sign
    ua |= random() % 2 != 0 ? 0x80000000U : 0U;
    check(std::bit_cast<float>(ua), std::bit_cast<float>(ub));
  }
#endif
}

TEST(HarmsumPiped, RejectedAnswersPromptAgainAndTheKeyIsOneByte) {
  ScriptedStdConsole console("1.5\n-0.5\n\r\n0.5\nq", /*terminal=*/false);
  EXPECT_EQ(platform::run_scripted<platform::StdConsole>(series::harmsum, console), 0);
  EXPECT_EQ(console.output, series_test::prompts(3) + "Suma 1.833333 z dokladnoscia 0.500000");
  EXPECT_EQ(console.clears, 1);
  EXPECT_EQ(console.key_waits, 0);
}

TEST(HarmsumPiped, InputEndingBeforeAnAccuracyEndsWithStatusOne) {
  ScriptedStdConsole console("2\n+INF\n", /*terminal=*/false);
  console.program = "harmsum";
  EXPECT_EQ(platform::run_scripted<platform::StdConsole>(series::harmsum, console), 1);
  EXPECT_EQ(console.output, series_test::prompts(3));
  EXPECT_EQ(console.errors, "harmsum: no accuracy given before the end of input\n");
}

}  // namespace

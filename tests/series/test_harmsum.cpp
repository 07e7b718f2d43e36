// harmsum on the scripted console: the line written for each accuracy, the
// passes of its loop, and agreement with the series taken literally, also
// where harmsum stops early because its sum has settled.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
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
using series::Extended;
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
#ifdef SERIES_TEST_UNDER_SANITIZER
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

// The series exactly as stated, with no early stop.
series::HarmonicSeries literal_harmonic_series(float eps) {
  auto x = [](float v) { return Extended::from_float(v); };
  float suma = 0.0f;
  float el = 1.0f;
  float i = 1.0f;
  std::int64_t passes = 0;
  while (x(el) >= x(eps)) {
    el = (x(1.0f) / x(i)).to_float();
    suma = (x(el) + x(suma)).to_float();
    i = (x(1.0f) + x(i)).to_float();
    ++passes;
  }
  return {suma, el, i, passes, true};
}

std::vector<float> sample_accuracies() {
  // Where the sum settles (term 2^-21) and the loop's last possible end
  // (just above 2^-24), then accuracies spread log-uniformly over the range
  // where the literal loop ends.
#ifdef SERIES_TEST_UNDER_SANITIZER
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
#ifndef SERIES_TEST_UNDER_SANITIZER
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

// What lets harmsum's loop run in single-precision operations: a divide or
// an add of two floats, done in extended and rounded to float, is the float
// operation itself. Checked on the loop's own operands and on floats from
// the whole range, subnormal and overflowing results included.
TEST(HarmsumFloatSteps, OneOperationOnTwoFloatsRoundedTwiceIsTheFloatOperation) {
#if FLT_EVAL_METHOD != 0
  GTEST_SKIP() << "float expressions are evaluated wider here; harmsum keeps to the extended steps";
#else
  auto x = [](float v) { return Extended::from_float(v); };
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
  EXPECT_EQ(platform::run_scripted<platform::StdConsole>(series::harmsum, console), 1);
  EXPECT_EQ(console.output, series_test::prompts(3));
  EXPECT_EQ(console.errors.rfind("harmsum: ", 0), 0u) << console.errors;
}

}  // namespace

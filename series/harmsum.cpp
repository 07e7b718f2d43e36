// harmsum: the harmonic series 1 + 1/2 + 1/3 + ... up to and including the
// first term below the accuracy, on 32-bit floats with every expression
// evaluated in the extended format.
#include <cfloat>
#include <cstdint>

#include "series/accuracy.hpp"
#include "series/extended.hpp"
#include "series/frame.hpp"
#include "series/programs.hpp"

namespace series {

namespace {

Extended x(float value) { return Extended::from_float(value); }

// The loop's arithmetic, written out in the extended format: each store
// evaluates its expression in extended and rounds the result to float.
struct ExtendedSteps {
  static float divide(float a, float b) { return (x(a) / x(b)).to_float(); }
  static float add(float a, float b) { return (x(a) + x(b)).to_float(); }
  static float from_count(std::int64_t k) { return Extended::from_int(k).to_float(); }
  static bool at_least(float a, float b) { return x(a) >= x(b); }
};

// The same arithmetic in plain single-precision operations, where the
// compiler evaluates float expressions in float.
//
// Why it gives the same floats: every store of the loop is one operation on
// two floats (el = 1 / i, suma = el + suma, i = 1 + i) or the conversion of
// a whole number up to 2^24 + 1, and every value is a normal number (terms
// between 2^-24 and 1, sums below 16, i up to 2^24). The extended way
// rounds the exact result r of such an operation first to 64 significant
// bits, then to 24. Rounding to nearest twice, to p' bits and then to p,
// gives the same as rounding once to p whenever p' >= 2p + 2 (Figueroa,
// "When is double rounding innocuous?", 1995): r is either a float itself,
// or it lies so far from every midpoint between two floats that the 64-bit
// rounding cannot move it onto or across one. Here p' = 64 >= 50 = 2 * 24
// + 2, so the extended store is the IEEE single operation, rounded once.
// Comparisons of two floats are exact either way, and the conversion of a
// count below 2^24 is exact; 2^24 + 1 is a tie in both and goes to 2^24.
//
// With float expressions evaluated wider (FLT_EVAL_METHOD other than 0, the
// x87 without SSE) the compiler may keep results unrounded in registers, and
// the loop keeps to the extended steps.
#if FLT_EVAL_METHOD == 0
#define SERIES_FLOAT_STEPS 1
struct FloatSteps {
  static float divide(float a, float b) { return a / b; }
  static float add(float a, float b) { return a + b; }
  static float from_count(std::int64_t k) { return static_cast<float>(k); }
  static bool at_least(float a, float b) { return a >= b; }
};
#endif

// i reaches 2^24 and stays there (2^24 + 1 rounds back to it), so from pass
// 2^24 on every term is 2^-24.
constexpr std::int64_t last_distinct_pass = std::int64_t{1} << 24;

template <class Steps>
HarmonicSeries sum_harmonic(float eps) {
  // The term that pass k adds: 1/k rounded to float; k itself is exact.
  auto term = [](std::int64_t k) { return Steps::divide(1.0f, Steps::from_count(k)); };
  float suma = 0.0f;
  float el = 1.0f;
  float i = 1.0f;
  std::int64_t passes = 0;
  while (Steps::at_least(el, eps)) {
    const float before = suma;
    el = Steps::divide(1.0f, i);
    suma = Steps::add(el, suma);
    i = Steps::add(1.0f, i);
    ++passes;
    if (suma == before && Steps::at_least(el, eps)) {
      // This term left suma unchanged and the loop goes on. The sum is then
      // final: i never decreases (1 + i >= i, and rounding is monotonic), so
      // no later term is larger than this one, and for 0 < t <= el the sum
      // suma + t lies between suma and suma + el, both of which round to
      // suma; rounding being monotonic, it rounds to suma as well. The line
      // written (suma and eps) is therefore the literal loop's, whatever
      // number of passes remains. Where that loop would end is found by
      // bisection, the terms being non-increasing in the pass number.
      if (!(term(last_distinct_pass) < eps)) return {suma, el, i, passes, false};
      std::int64_t lo = passes;              // term(lo) >= eps
      std::int64_t hi = last_distinct_pass;  // term(hi) < eps
      while (hi - lo > 1) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        if (term(mid) < eps) {
          hi = mid;
        } else {
          lo = mid;
        }
      }
      el = term(hi);
      i = Steps::add(1.0f, Steps::from_count(hi));
      return {suma, el, i, hi, true};
    }
  }
  return {suma, el, i, passes, true};
}

}  // namespace

HarmonicSeries harmonic_series_extended(float eps) { return sum_harmonic<ExtendedSteps>(eps); }

HarmonicSeries harmonic_series(float eps) {
#ifdef SERIES_FLOAT_STEPS
  return sum_harmonic<FloatSteps>(eps);
#else
  return sum_harmonic<ExtendedSteps>(eps);
#endif
}

void harmsum(platform::StdConsole& console) {
  Frame frame(console);
  const std::int16_t stala = 0;

  frame.clear_screen();
  const float eps = read_accuracy(frame.console(), frame.input(), static_cast<float>(stala), "harmsum");
  const float suma = harmonic_series(eps).suma;
  frame.result_line(suma, eps);
  frame.wait_key();
}

}  // namespace series

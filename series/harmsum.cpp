// harmsum: the harmonic series 1 + 1/2 + 1/3 + ... up to and including the
// first term below the accuracy, on 32-bit floats with every expression
// evaluated in the extended format.
#include <cstdint>

#include "series/accuracy.hpp"
#include "series/extended.hpp"
#include "series/frame.hpp"
#include "series/programs.hpp"

namespace series {

namespace {

Extended x(float value) { return Extended::from_float(value); }

// The term that pass k adds: 1/k rounded to extended, then to single.
float term(std::int64_t k) { return (x(1.0f) / Extended::from_int(k)).to_float(); }

// i reaches 2^24 and stays there (2^24 + 1 rounds back to it), so from pass
// 2^24 on every term is 2^-24.
constexpr std::int64_t last_distinct_pass = std::int64_t{1} << 24;

}  // namespace

HarmonicSeries harmonic_series(float eps) {
  float suma = 0.0f;
  float el = 1.0f;
  float i = 1.0f;
  std::int64_t passes = 0;
  while (x(el) >= x(eps)) {
    const float before = suma;
    el = (x(1.0f) / x(i)).to_float();
    suma = (x(el) + x(suma)).to_float();
    i = (x(1.0f) + x(i)).to_float();
    ++passes;
    if (suma == before && x(el) >= x(eps)) {
      // This term left suma unchanged and the loop goes on. Every later term
      // is no larger and rounding is monotonic, so none can change suma
      // either: the sum is final. Where the literal loop would end is found
      // by bisection, the terms being non-increasing in the pass number.
      if (!(x(term(last_distinct_pass)) < x(eps))) return {suma, el, i, passes, false};
      std::int64_t lo = passes;             // term(lo) >= eps
      std::int64_t hi = last_distinct_pass;  // term(hi) < eps
      while (hi - lo > 1) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        if (x(term(mid)) < x(eps)) {
          hi = mid;
        } else {
          lo = mid;
        }
      }
      el = term(hi);
      i = (x(1.0f) + Extended::from_int(hi)).to_float();
      return {suma, el, i, hi, true};
    }
  }
  return {suma, el, i, passes, true};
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

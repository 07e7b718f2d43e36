// The extended format's cost on the series programs' hot loop, software
// beside hardware: the harmonic loop's divide, add and stores to float, and
// each operation alone on float-widened operands.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "series/extended.hpp"

namespace {

// One pass of harmsum's loop body per iteration: el = 1/i, suma += el,
// i += 1, each stored to float, and the loop test.
template <class X>
void harmonic_loop(benchmark::State& state) {
  for (auto _ : state) {
    float suma = 0.0f, el = 1.0f, i = 1.0f;
    const float eps = 0.0f;
    std::int64_t passes = 0;
    while (passes < state.range(0) && X::from_float(el) >= X::from_float(eps)) {
      el = (X::from_float(1.0f) / X::from_float(i)).to_float();
      suma = (X::from_float(el) + X::from_float(suma)).to_float();
      i = (X::from_float(1.0f) + X::from_float(i)).to_float();
      ++passes;
    }
    benchmark::DoNotOptimize(suma);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// pisum's pair: -1/i + 1/(i + 2), stored to float.
template <class X>
void quarter_pi_pair(benchmark::State& state) {
  float i = 3.0f, acc = 0.0f;
  for (auto _ : state) {
    const float el =
        (X::from_double(-1.0) / X::from_float(i) + X::from_float(1.0f) / (X::from_float(i) + X::from_float(2.0f)))
            .to_float();
    acc = (X::from_float(el) + X::from_float(acc)).to_float();
    i = (X::from_float(4.0f) + X::from_float(i)).to_float();
    if (i > 1e6f) i = 3.0f;
  }
  benchmark::DoNotOptimize(acc);
  state.SetItemsProcessed(state.iterations());
}

template <class X>
void divide(benchmark::State& state) {
  X q = X::from_float(1.0f), d = X::from_float(1.0000001f);
  for (auto _ : state) {
    q = q / d;
    benchmark::DoNotOptimize(q);
  }
  state.SetItemsProcessed(state.iterations());
}

template <class X>
void add(benchmark::State& state) {
  X s = X::from_float(1.0f), t = X::from_float(1e-7f);
  for (auto _ : state) {
    s = s + t;
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations());
}

template <class X>
void store_to_float(benchmark::State& state) {
  X v = X::from_float(1.0f) / X::from_float(3.0f);
  float f = 0.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(v);
    f = v.to_float();
    benchmark::DoNotOptimize(f);
  }
  state.SetItemsProcessed(state.iterations());
}

constexpr std::int64_t harmonic_passes = std::int64_t{1} << 21;

BENCHMARK_TEMPLATE(harmonic_loop, series::SoftExtended)->Arg(harmonic_passes)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(quarter_pi_pair, series::SoftExtended);
BENCHMARK_TEMPLATE(divide, series::SoftExtended);
BENCHMARK_TEMPLATE(add, series::SoftExtended);
BENCHMARK_TEMPLATE(store_to_float, series::SoftExtended);
#ifdef SERIES_HAVE_HARD_EXTENDED
BENCHMARK_TEMPLATE(harmonic_loop, series::HardExtended)->Arg(harmonic_passes)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(quarter_pi_pair, series::HardExtended);
BENCHMARK_TEMPLATE(divide, series::HardExtended);
BENCHMARK_TEMPLATE(add, series::HardExtended);
BENCHMARK_TEMPLATE(store_to_float, series::HardExtended);
#endif

}  // namespace

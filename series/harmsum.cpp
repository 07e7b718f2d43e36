// harmsum: the harmonic series 1 + 1/2 + 1/3 + ... up to and including the
// first term below the accuracy, on 32-bit floats with every expression
// evaluated in the extended format.
#include <algorithm>
#include <cfloat>
#include <cstdint>

#include "series/accuracy.hpp"
#include "series/bit_cast.hpp"
#include "series/extended.hpp"
#include "series/frame.hpp"
#include "series/partial_sums.hpp"
#include "series/programs.hpp"

namespace series {

namespace {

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
// a pass number up to 2^24, and every value is a normal number (terms
// between 2^-24 and 1, sums below 16, i up to 2^24; eps only enters
// comparisons). The extended way rounds the exact result r of such an
// operation first to 64 significant bits, then to 24. Rounding to nearest
// twice, to p' bits and then to p, gives the same as rounding once to p
// whenever p' >= 2p + 2 (Figueroa, "When is double rounding innocuous?",
// 1995): r either fits in p' bits, so that the first rounding leaves it as
// it is, or it lies so far from every midpoint between two floats that the
// first rounding cannot move it onto or across one. A sum can be a midpoint
// itself (at pass 2,097,152, suma = 16151932 * 2^-20 gets the term 2^-21),
// but a midpoint has 25 significant bits: it fits in 64, and the first
// rounding changes nothing. Here p' = 64 >= 50 = 2 * 24 + 2, so the
// extended store is the IEEE single operation, rounded once. Comparisons of
// two floats are exact either way, and so is the conversion of a pass
// number up to 2^24.
//
// With float expressions evaluated wider (FLT_EVAL_METHOD other than 0, the
// x87 without SSE) the compiler may keep results unrounded in registers, and
// the loop keeps to the extended steps.
#if FLT_EVAL_METHOD == 0
struct FloatSteps {
  static float divide(float a, float b) { return a / b; }
  static float add(float a, float b) { return a + b; }
  static float from_count(std::int64_t k) { return static_cast<float>(k); }
  static bool at_least(float a, float b) { return a >= b; }
};
using ProgramSteps = FloatSteps;
#else
using ProgramSteps = ExtendedSteps;
#endif

// i reaches 2^24 and stays there (2^24 + 1 rounds back to it), so from pass
// 2^24 on every term is 2^-24.
constexpr std::int64_t last_distinct_pass = std::int64_t{1} << 24;

// A positive normal float as its biased exponent and its 24-bit significand,
// leading bit included: the value is significand * 2^(exponent - 150).
struct FloatParts {
  int exponent;
  std::uint32_t significand;
};

FloatParts parts(float f) {
  const auto u = bit_cast<std::uint32_t>(f);
  return {static_cast<int>((u >> 23) & 0xFFU), (u & 0x7FFFFFU) | 0x800000U};
}

// 2^e for a double's normal range, from its bits: what ldexp would scale by,
// without the maths library (which the programs would otherwise load at
// every start for it).
double power_of_two(int e) { return bit_cast<double>(static_cast<std::uint64_t>(e + 1023) << 52); }

constexpr std::uint32_t two_to_24 = std::uint32_t{1} << 24;

// The term that pass k adds: 1/k rounded to float; k itself is exact.
template <class Steps>
float term(std::int64_t k) {
  return Steps::divide(1.0f, Steps::from_count(k));
}

// The pass whose term is the first below eps, the literal loop's last:
// found by bisection, the terms being non-increasing in the pass number
// (i never decreases, since 1 + i >= i and rounding is monotonic). None
// when even 2^-24 is not below eps: then the loop would never end.
template <class Steps>
HarmonicEnd last_pass(float eps) {
  if (!(term<Steps>(last_distinct_pass) < eps)) return {last_distinct_pass, false};
  std::int64_t lo = 0;  // term(lo) >= eps, taking term(0) as infinite
  std::int64_t last = last_distinct_pass;
  while (last - lo > 1) {
    const std::int64_t mid = lo + (last - lo) / 2;
    if (term<Steps>(mid) < eps) {
      last = mid;
    } else {
      lo = mid;
    }
  }
  return {last, true};
}

// The last pass in [lo, hi] whose term is above `lowest`, given that
// term(lo) is; the terms being non-increasing, the passes above it are the
// first ones. The float term of pass j is 1/j to within half its last place,
// so the answer lies a pass or so from 1/lowest: a search from there, in
// steps that double, then a bisection of what they bracket, finds it in a
// few divisions where a bisection of the whole range would take some twenty.
template <class Steps>
std::int64_t last_above(double lowest, std::int64_t lo, std::int64_t hi) {
  const auto above = [lowest](std::int64_t j) { return static_cast<double>(term<Steps>(j)) > lowest; };
  if (hi <= lo) return lo;  // no room for a run: a run of one is none
  // 1/lowest is at most 2^24 here (suma >= 1, so u >= 2^-23), but is clamped
  // before the conversion all the same.
  const auto guess =
      static_cast<std::int64_t>(std::clamp(1.0 / lowest, static_cast<double>(lo), static_cast<double>(hi)));
  // From here on: term(lo) is above, and the answer is in [lo, hi].
  if (above(guess)) {
    lo = guess;
    for (std::int64_t step = 1; lo < hi; step *= 2) {
      const std::int64_t next = std::min(hi, lo + step);
      if (!above(next)) {
        hi = next - 1;
        break;
      }
      lo = next;
    }
  } else {
    std::int64_t below = guess;  // its term is not above; lo's is, so lo < below
    for (std::int64_t step = 1;; step *= 2) {
      const std::int64_t next = std::max(lo, below - step);
      if (above(next)) {
        lo = next;
        hi = below - 1;
        break;
      }
      below = next;
    }
  }
  while (lo < hi) {
    const std::int64_t mid = lo + (hi - lo + 1) / 2;
    if (above(mid)) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return lo;
}

// A run: passes k to k + m - 1 that each add the same whole number r of
// units u of suma's last place, so that they can be counted instead of
// done. With suma = M u (2^23 <= M < 2^24) and a term t with r - 1/2 < t/u
// < r + 1/2, the sum M u + t rounds to (M + r) u: below 2^24 u the floats
// are the multiples of u, and (M + r) u is the nearest of them and no tie;
// at M + r = 2^24 the floats above are 2u apart, so it is nearest too. So
// while M + j r <= 2^24, pass j of the run leaves suma = (M + j r) u, the
// same float the literal loop stores. Every term of the run lies in that
// interval when the first one does and the last one is above (r - 1/2) u,
// the terms being non-increasing. A term exactly halfway (a tie, decided by
// the parity of M + floor(t/u)) or one that adds nothing (the sum has
// settled) is no run: the loop does it as a pass of its own.
template <class Steps>
HarmonicRun count_run(float suma, std::int64_t k, std::int64_t last) {
  const FloatParts sum = parts(suma);
  const FloatParts add = parts(term<Steps>(k));
  const int d = sum.exponent - add.exponent;  // t / u = add.significand / 2^d
  if (d < 1 || d > 24) return {};
  const std::uint32_t rest = add.significand & ((std::uint32_t{1} << d) - 1);
  const std::uint32_t half = std::uint32_t{1} << (d - 1);
  const std::uint32_t r = (add.significand >> d) + (rest > half ? 1U : 0U);
  if (rest == half || r < 1 || sum.significand + 2 * r > two_to_24) return {};

  // The run's last pass: the last whose term is above (r - 1/2) u, no later
  // than the loop's last pass nor than where M + m r would pass 2^24.
  // (r - 1/2) u is exact in double (2r - 1 has at most 25 bits).
  const double lowest = static_cast<double>(2 * r - 1) * power_of_two(sum.exponent - 151);
  const std::int64_t room = (two_to_24 - sum.significand) / r;  // M + room r <= 2^24
  const std::int64_t hi = std::min({last, k + room - 1, last_distinct_pass});
  const std::int64_t m = last_above<Steps>(lowest, k, hi) - k + 1;
  if (m < 2) return {};
  const auto units = static_cast<std::int64_t>(sum.significand) + m * static_cast<std::int64_t>(r);
  // Exact: units <= 2^24, and the sum a float.
  return {m, static_cast<float>(static_cast<double>(units) * power_of_two(sum.exponent - 150))};
}

// The literal loop with its shortcuts (counted runs, the settled sum) inside
// it, so that each can be checked against the passes it stands for.
template <class Steps>
HarmonicSeries sum_harmonic(float eps, std::int64_t first_run_pass, PartialSums* sums) {
  const HarmonicEnd end = last_pass<Steps>(eps);
  float suma = 0.0f;
  float el = 1.0f;
  float i = 1.0f;
  std::int64_t passes = 0;
  while (Steps::at_least(el, eps)) {
    const std::int64_t k = passes + 1;  // this pass adds term(k); i is k
    if (k >= first_run_pass && k < last_distinct_pass) {
      const HarmonicRun run = count_run<Steps>(suma, k, end.last);
      if (run.passes != 0) {
        if (sums != nullptr) sums->add_run(k, k + run.passes - 1, suma, run.suma);
        suma = run.suma;
        passes += run.passes;
        el = term<Steps>(passes);
        i = Steps::add(1.0f, Steps::from_count(passes));
        continue;
      }
    }

    const float before = suma;
    el = Steps::divide(1.0f, i);
    suma = Steps::add(el, suma);
    i = Steps::add(1.0f, i);
    ++passes;
    if (sums != nullptr) {
      // The pass before one that adds nothing is the last to change the sum.
      if (suma == before) sums->add(passes - 1, suma);
      sums->add_kept(passes, suma);
    }
    if (suma == before && Steps::at_least(el, eps)) {
      // This term left suma unchanged and the loop goes on. The sum is then
      // final: no later term is larger than this one, and for 0 < t <= el
      // the sum suma + t lies between suma and suma + el, both of which
      // round to suma; rounding being monotonic, it rounds to suma as well.
      // The line written (suma and eps) is therefore the literal loop's,
      // whatever number of passes remains, and its end state is that of
      // its last pass.
      if (!end.ends) {
        if (sums != nullptr) sums->add(passes, suma);
        return {suma, el, i, passes, false};
      }
      // The passes left would keep the sum as it is.
      if (sums != nullptr) {
        sums->add_run(passes + 1, end.last, suma, suma);
        sums->add(end.last, suma);
      }
      return {suma, term<Steps>(end.last), Steps::add(1.0f, Steps::from_count(end.last)), end.last, true};
    }
  }
  if (sums != nullptr) sums->add(passes, suma);
  return {suma, el, i, passes, true};
}

}  // namespace

HarmonicSeries harmonic_series_extended(float eps, std::int64_t first_run_pass, PartialSums* sums) {
  return sum_harmonic<ExtendedSteps>(eps, first_run_pass, sums);
}

HarmonicSeries harmonic_series(float eps, std::int64_t first_run_pass, PartialSums* sums) {
  return sum_harmonic<ProgramSteps>(eps, first_run_pass, sums);
}

HarmonicEnd harmonic_last_pass(float eps) { return last_pass<ProgramSteps>(eps); }

HarmonicRun harmonic_run(float suma, std::int64_t k, std::int64_t last) {
  return count_run<ProgramSteps>(suma, k, last);
}

void harmsum(platform::StdConsole& console, platform::SumsFile* sums) {
  Frame frame(console);
  const std::int16_t stala = 0;

  frame.clear_screen();
  const float eps = read_accuracy(frame.console(), frame.input(), static_cast<float>(stala));
  PartialSums rows;
  const float suma = harmonic_series(eps, harmonic_first_run_pass, sums != nullptr ? &rows : nullptr).suma;
  if (sums != nullptr) sums->write(rows.text());
  frame.result_line(suma, eps);
  frame.wait_key();
}

void harmsum(platform::StdConsole& console) { harmsum(console, nullptr); }

}  // namespace series

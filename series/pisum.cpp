// pisum: four times the quarter-pi series 1 - 1/3 + 1/5 - ..., in pairs, on
// 32-bit floats with every expression evaluated in the extended format.
#include "series/accuracy.hpp"
#include "series/bit_cast.hpp"
#include "series/extended.hpp"
#include "series/frame.hpp"
#include "series/partial_sums.hpp"
#include "series/programs.hpp"

namespace series {

PiSeries pi_series(float eps, PartialSums* sums) {
  float suma = 0.0f;
  float el = 1.0f;
  float i = 3.0f;
  std::int64_t passes = 0;
  do {
    suma = (x(el) + x(suma)).to_float();
    el = ((Extended::from_double(-1.0) / x(i)) + (x(1.0f) / (x(i) + x(2.0f)))).to_float();
    i = (x(4.0f) + x(i)).to_float();
    ++passes;
    if (sums != nullptr) sums->add_kept(passes, suma);
  } while (-x(el) > x(eps));
  if (sums != nullptr) sums->add(passes, suma);
  return {suma, el, i, passes};
}

void pisum(platform::StdConsole& console, platform::SumsFile* sums) {
  Frame frame(console);
  // The 32-bit float nearest to 0.000001.
  const float stala = bit_cast<float>(0x358637BDu);

  frame.clear_screen();
  const float eps = read_accuracy(frame.console(), frame.input(), stala);
  PartialSums rows;
  const float suma = pi_series(eps, sums != nullptr ? &rows : nullptr).suma;
  if (sums != nullptr) sums->write(rows.text());
  frame.result_line((x(4.0f) * x(suma)).to_float(), eps);
  frame.wait_key();
}

void pisum(platform::StdConsole& console) { pisum(console, nullptr); }

}  // namespace series

// pisum: four times the quarter-pi series 1 - 1/3 + 1/5 - ..., in pairs, on
// 32-bit floats with every expression evaluated in the extended format.
#include "series/accuracy.hpp"
#include "series/bit_cast.hpp"
#include "series/extended.hpp"
#include "series/frame.hpp"
#include "series/programs.hpp"

namespace series {

namespace {
Extended x(float value) { return Extended::from_float(value); }
}  // namespace

PiSeries pi_series(float eps) {
  float suma = 0.0f;
  float el = 1.0f;
  float i = 3.0f;
  std::int64_t passes = 0;
  do {
    suma = (x(el) + x(suma)).to_float();
    el = ((Extended::from_double(-1.0) / x(i)) + (x(1.0f) / (x(i) + x(2.0f)))).to_float();
    i = (x(4.0f) + x(i)).to_float();
    ++passes;
  } while (-x(el) > x(eps));
  return {suma, el, i, passes};
}

void pisum(platform::StdConsole& console) {
  Frame frame(console);
  // The 32-bit float nearest to 0.000001.
  const float stala = bit_cast<float>(0x358637BDu);

  frame.clear_screen();
  const float eps = read_accuracy(frame.console(), frame.input(), stala);
  const float suma = pi_series(eps).suma;
  frame.result_line((x(4.0f) * x(suma)).to_float(), eps);
  frame.wait_key();
}

}  // namespace series

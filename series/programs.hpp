// The two series programs, each a straight line of steps on a console, and
// their series loops, which the programs run and the tests look into.
#pragma once

#include <cstdint>

#include "platform/std_console.hpp"

namespace series {

void pisum(platform::StdConsole& console);
void harmsum(platform::StdConsole& console);

// The state of pisum's loop when it has ended.
struct PiSeries {
  float suma;
  float el;
  float i;
  std::int64_t passes;
};

// Sums the quarter-pi series in pairs until a pair falls within `eps`. The
// loop ends for accuracies of at least pisum's lower bound (at most 354
// passes), the only ones read_accuracy lets through.
PiSeries pi_series(float eps);

// The state of harmsum's loop when it has ended, or would end.
struct HarmonicSeries {
  float suma;
  float el;
  float i;
  std::int64_t passes;
  // False when no term ever falls below `eps` (eps at or below 2^-24), so the
  // loop taken literally would never end; suma is then the value it settles
  // on, and el, i and passes are those of the pass where it settled.
  bool ends;
};

// Sums the harmonic series up to and including the first term below `eps`,
// stopping early once the sum can no longer change. In single-precision
// operations where the compiler evaluates floats in float (they give the
// same floats as the extended ones here), otherwise in the extended format.
HarmonicSeries harmonic_series(float eps);
// The same, always in the extended format.
HarmonicSeries harmonic_series_extended(float eps);

}  // namespace series

// The two series programs, each a straight line of steps on a console, and
// their series loops, which the programs run and the tests look into.
#pragma once

#include <cstdint>

#include "platform/core/program.hpp"
#include "platform/core/std_console.hpp"
#include "series/partial_sums.hpp"

namespace series {

// With `sums`, the partial sums of the series go to it as text once the
// loop has ended (--sums=FILE); the console sees the same bytes either way.
// Each program's whole main (library series_entries): the command line, then
// the program on the console of the host it is linked for.
int pisum_main(int argc, char** argv);
int harmsum_main(int argc, char** argv);

void pisum(platform::StdConsole& console, platform::SumsFile* sums);
void harmsum(platform::StdConsole& console, platform::SumsFile* sums);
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
// passes), the only ones read_accuracy lets through. With `sums`, the sum
// after each pass kept and after the last go to it.
PiSeries pi_series(float eps, PartialSums* sums = nullptr);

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

// Runs of passes that add the same amount are counted instead of done from
// this pass on; before it they would be a few passes long (the terms are
// still many units of suma's last place) and cost more to find than to do.
// From here they are some ten passes long and grow with the square of the
// pass, and finding one costs a few divisions. Any pass from 1 on gives the
// same result.
inline constexpr std::int64_t harmonic_first_run_pass = std::int64_t{1} << 12;

// Sums the harmonic series up to and including the first term below `eps`,
// in the same floats as the literal loop, but without doing every pass:
// runs of passes that add the same amount are counted, and the loop stops
// once the sum can no longer change. In single-precision operations where
// the compiler evaluates floats in float (they give the same floats as the
// extended ones here), otherwise in the extended format. With `sums`, the
// sum after each pass kept goes to it, the literal loop's (whether the pass
// is done or counted), and so do the last pass to change the sum and the
// last pass.
HarmonicSeries harmonic_series(float eps, std::int64_t first_run_pass = harmonic_first_run_pass,
                               PartialSums* sums = nullptr);
// The same, always in the extended format.
HarmonicSeries harmonic_series_extended(float eps, std::int64_t first_run_pass = harmonic_first_run_pass,
                                        PartialSums* sums = nullptr);

// harmonic_series's two shortcuts, each on its own, in its operations.

// The literal loop's last pass for `eps`: the first whose term is below it.
// When none is (eps at or below 2^-24), `ends` is false and `last` is 2^24,
// the last pass whose term differs from the one before.
struct HarmonicEnd {
  std::int64_t last;
  bool ends;
};
HarmonicEnd harmonic_last_pass(float eps);

// A run of passes from pass k on, with `suma` the sum before it (0 or a
// positive float): passes that each add the same number of units of suma's
// last place, counted at once. `passes` is how many (none, 0, when pass k
// is no run's first or the run would be a single pass), none after `last`;
// `suma` is the sum the literal loop has after them.
struct HarmonicRun {
  std::int64_t passes = 0;
  float suma = 0.0f;
};
HarmonicRun harmonic_run(float suma, std::int64_t k, std::int64_t last);

}  // namespace series

// The partial sums of a series loop as tab-separated text (--sums=FILE): a
// header line, then one line per pass kept, its number and the sum after it,
// for gnuplot or a spreadsheet. Every pass is kept up to a thousand or so,
// then a fixed number in each doubling of the pass number, so that harmsum's
// sixteen million passes stay a few thousand lines on a logarithmic axis.
#pragma once

#include <cstdint>
#include <string>

namespace series {

// The shortest decimal text that the programs' own reader turns back into
// the same float (of two as short, the nearer), from the float's exact
// value: the same text on every system. Without an exponent from 10^-6 to
// below 10^21, with one ("1.5e-7", "3e+30") outside; "0", "-0", "inf",
// "-inf", "nan" for the rest.
std::string float_text(float value);

class PartialSums {
 public:
  // Every pass up to this one is kept; from it on, per_doubling passes
  // evenly spaced in each doubling.
  static constexpr std::int64_t every_pass = std::int64_t{1} << 10;
  static constexpr std::int64_t per_doubling = std::int64_t{1} << 7;

  static bool kept(std::int64_t pass);
  // The first pass after `pass` that is kept.
  static std::int64_t next_kept(std::int64_t pass);

  PartialSums();

  // The sum after `pass`, unless that pass or a later one is already in:
  // the loop's last pass, whether kept or not, or a pass it passes over.
  void add(std::int64_t pass, float sum);
  // The same for a kept pass only.
  void add_kept(std::int64_t pass, float sum) {
    if (kept(pass)) add(pass, sum);
  }
  // Passes first to last, each adding the same amount: the kept ones, with
  // the sums `before + n * (after - before) / (last - first + 1)` after the
  // n-th, exact (the sums of a run the loop counts instead of doing).
  void add_run(std::int64_t first, std::int64_t last, float before, float after);

  const std::string& text() const { return text_; }

 private:
  std::string text_;
  std::int64_t last_ = 0;  // the last pass written
};

}  // namespace series

// The accuracy dialogue of the series programs: prompt, read one decimal
// number, drop the rest of the line, ask again until the number lies between
// the program's lower bound and 1.
#pragma once

#include <cstdint>

#include "platform/core/std_console.hpp"
#include "series/input.hpp"

namespace series {

// The accuracy after a read that found no number: above the upper bound 1,
// so that the range check asks again.
inline constexpr float no_accuracy = 2.0f;

// Runs the dialogue until an accuracy within [lower_bound, 1] is typed and
// yields it. When the input ends before that, reports it on standard error
// and ends the program with status 1.
float read_accuracy(platform::StdConsole& console, StdinReader& input, float lower_bound);

// What read_float found.
enum class FloatRead : std::int16_t {
  number = 1,         // a number, now in `value`
  no_number = 0,      // text that does not begin with one
  end_of_input = -1,  // nothing: the input ended first
};

// Reads one number. The character that ended the number (or showed there was
// none) is handed back.
FloatRead read_float(StdinReader& input, float& value);

// Drops what is pending of the current line.
void discard_pending_input(StdinReader& input);

}  // namespace series

// The accuracy dialogue of the series programs: prompt, read one decimal
// number, drop the rest of the line, ask again until the number lies between
// the program's lower bound and 1.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/std_console.hpp"
#include "series/input.hpp"

namespace series {

// Runs the dialogue until an accuracy within [lower_bound, 1] is typed and
// yields it. When the input ends before that, reports it on standard error and
// ends the program with status 1.
float read_accuracy(platform::StdConsole& console, StdinReader& input, float lower_bound);

// Reads one number: 1 and the value in `value` when a number was read, 0 when
// the text does not begin with one, -1 when the input ended first.
std::int16_t read_float(StdinReader& input, float& value);

// Drops what is pending of the current line.
void discard_pending_input(StdinReader& input);

// The value of a decimal number given by its significant digits (no leading
// zeros, at most 18) and the power of ten that multiplies them: the exact
// value rounded once to the extended format, then to a 32-bit float.
float decimal_to_float(bool negative, std::string_view digits, std::int64_t power_of_ten);

}  // namespace series

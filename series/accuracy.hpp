// The accuracy dialogue of the series programs: prompt, read one decimal
// number, drop the rest of the line, ask again until the number lies between
// the program's lower bound and 1.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/std_console.hpp"
#include "series/extended.hpp"
#include "series/input.hpp"

namespace series {

// Runs the dialogue until an accuracy within [lower_bound, 1] is typed and
// yields it. When the input ends before that, reports it on standard error
// (prefixed with `program` when one is given) and ends the program with
// status 1.
float read_accuracy(platform::StdConsole& console, StdinReader& input, float lower_bound,
                    std::string_view program = {});

// Reads one number: 1 and the value in `value` when a number was read, 0 when
// the text does not begin with one, -1 when the input ended first. The
// character that ended the number (or showed there was none) is handed back.
std::int16_t read_float(StdinReader& input, float& value);

// Drops what is pending of the current line.
void discard_pending_input(StdinReader& input);

// The value of a decimal number given by its decimal digits and the power of
// ten that multiplies them: leading zeros are skipped and only the first 18
// significant digits count (the rest are dropped, their places still counted);
// the exact value is rounded once to the extended format, then to a 32-bit
// float, except that a magnitude below the smallest subnormal (2^-149) gives
// zero. All-zero digits give a zero of the given sign.
float decimal_to_float(bool negative, std::string_view digits, std::int64_t power_of_ten);

// The same value rounded once to the extended format, the step before the
// float. Powers of ten are first cut to the range where a float result can
// be finite and nonzero (about 10^-80 to 10^50 in all), so beyond it the
// extended value is only as large or as small as the float needs.
Extended decimal_to_extended(bool negative, std::string_view digits, std::int64_t power_of_ten);

}  // namespace series

// pisum on the scripted console: the line written for each accuracy, the
// passes of its loop, the dialogue's order on a terminal and on a pipe.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>

#include "platform/core/key.hpp"
#include "platform/core/scripted.hpp"
#include "series/programs.hpp"
#include "tests/series/support.hpp"

namespace {

using platform::ScriptedStdConsole;
using series_test::prompt;
using PiCase = series_test::SeriesCase;

class PisumAccuracy : public testing::TestWithParam<PiCase> {};

TEST_P(PisumAccuracy, WritesTheSumOfTheSeriesInSinglePrecision) {
  const PiCase& c = GetParam();
  series_test::expect_one_answer_on_terminal(series::pisum, c.typed, platform::char_key('x'), c.line);

  const series::PiSeries s = series::pi_series(std::strtof(c.typed, nullptr));
  EXPECT_EQ(s.passes, c.passes);
  EXPECT_EQ(s.i, c.i);
}

INSTANTIATE_TEST_SUITE_P(Table, PisumAccuracy,
                         testing::Values(PiCase{"1", 1, 7, "Suma 4.000000 z dokladnoscia 1.000000"},
                                         PiCase{"0.5", 1, 7, "Suma 4.000000 z dokladnoscia 0.500000"},
                                         PiCase{"0.1", 2, 11, "Suma 3.466667 z dokladnoscia 0.100000"},
                                         // 3.283738 if suma were held in anything wider than single precision.
                                         PiCase{"0.01", 4, 19, "Suma 3.283739 z dokladnoscia 0.010000"},
                                         PiCase{"0.001", 12, 51, "Suma 3.185050 z dokladnoscia 0.001000"},
                                         PiCase{"0.0001", 36, 147, "Suma 3.155676 z dokladnoscia 0.000100"},
                                         PiCase{"0.00001", 112, 451, "Suma 3.146077 z dokladnoscia 0.000010"},
                                         PiCase{"0.000001", 354, 1419, "Suma 3.143007 z dokladnoscia 0.000001"},
                                         // The first pair is stored as -0.13333334: equality with the accuracy
                                         // ends the loop, the next float below does not.
                                         PiCase{"0.13333334", 1, 7, "Suma 4.000000 z dokladnoscia 0.133333"},
                                         PiCase{"0.13333333", 2, 11, "Suma 3.466667 z dokladnoscia 0.133333"},
                                         PiCase{"0.0078125", 5, 23, "Suma 3.252366 z dokladnoscia 0.007812"},
                                         PiCase{"0.9999999", 1, 7, "Suma 4.000000 z dokladnoscia 1.000000"}));

// The lower bound is pisum's stala: just below it, zero and just above 1 are
// asked again (each rejected line brings the prompt back); blank lines bring
// no prompt.
TEST(PisumDialogue, AsksAgainUntilTheAccuracyIsWithinItsBounds) {
  ScriptedStdConsole console("0.0000009\n0\n\n1.0000001\n-0\n0.001\n", /*terminal=*/true);
  console.press(platform::two_code_key(platform::scan::up));
  EXPECT_EQ(platform::run_scripted<platform::StdConsole>(series::pisum, console), 0);
  EXPECT_EQ(console.transcript, "[clear]" + prompt + "[read]" + prompt + "[read]" + prompt + "[read][read]" + prompt +
                                    "[read]" + prompt + "[read]" + "Suma 3.185050 z dokladnoscia 0.001000[key]");
  EXPECT_EQ(console.key_waits, 1);
}

// Standard input from a pipe or file: each line one answer, and the key is
// one byte of the input (none left here), so no terminal key is waited for.
TEST(PisumPiped, WritesPromptAndResultOnlyAndClearsTheScreen) {
  struct Case {
    const char* input;
    int prompts;
  };
  for (const Case& c : {Case{"0.001\n", 1}, Case{"0.001\r\n", 1}, Case{"0.001", 1}, Case{"  \n0.001\n", 1},
                        Case{"5 0.5\n0.001\n", 2}, Case{"abc\r\n0.001\r\nz", 2}}) {
    SCOPED_TRACE(c.input);
    ScriptedStdConsole console(c.input, /*terminal=*/false);
    EXPECT_EQ(platform::run_scripted<platform::StdConsole>(series::pisum, console), 0);
    EXPECT_EQ(console.output, series_test::prompts(c.prompts) + "Suma 3.185050 z dokladnoscia 0.001000");
    EXPECT_EQ(console.clears, 1);
    EXPECT_EQ(console.key_waits, 0);
    EXPECT_EQ(console.errors, "");
  }
}

TEST(PisumPiped, InputEndingBeforeAnAccuracyEndsWithStatusOne) {
  // clang-format off
  for (const char* input : {"", "\n\n", "abc\n", "0\n2\n", "2\x1a" "0.001\n"}) {
    // clang-format on
    SCOPED_TRACE(input);
    ScriptedStdConsole console(input, /*terminal=*/false);
    console.program = "pisum";
    EXPECT_EQ(platform::run_scripted<platform::StdConsole>(series::pisum, console), 1);
    EXPECT_EQ(console.errors, "pisum: no accuracy given before the end of input\n");
    EXPECT_EQ(console.output.find("Suma"), std::string::npos);
    EXPECT_EQ(console.key_waits, 0);
  }
}

}  // namespace

// The series frame: the six-decimal form, the result line and the final key
// wait on terminal and piped input.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <ostream>
#include <string>

#include "platform/core/key.hpp"
#include "platform/core/scripted.hpp"
#include "series/frame.hpp"

namespace {

using platform::ScriptedStdConsole;

struct SixDecimalsCase {
  std::uint32_t bits;
  const char* text;
};

void PrintTo(const SixDecimalsCase& c, std::ostream* os) { *os << c.text; }

class SixDecimals : public testing::TestWithParam<SixDecimalsCase> {};

TEST_P(SixDecimals, WritesTheValueRoundedToMillionthsTiesToEven) {
  const SixDecimalsCase& c = GetParam();
  EXPECT_EQ(series::six_decimals(std::bit_cast<float>(c.bits)), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Values, SixDecimals,
    testing::Values(SixDecimalsCase{0x00000000u, "0.000000"},
                    SixDecimalsCase{0x80000000u, "0.000000"},  // negative zero: no sign
                    SixDecimalsCase{0x3C000000u, "0.007812"},  // 1/128, a tie: down to the even digit
                    SixDecimalsCase{0x3CC00000u, "0.023438"},  // 3/128, a tie: up to the even digit
                    SixDecimalsCase{0x3F7FFFFFu, "1.000000"},  // 0.99999988 carries into the integer part
                    SixDecimalsCase{0x358637BDu, "0.000001"},  // 9.99999997e-7
                    SixDecimalsCase{0x350637BDu, "0.000000"},  // 4.99999987e-7, just below the half
                    SixDecimalsCase{0x350637BEu, "0.000001"},  // 5.00000044e-7, just above it
                    SixDecimalsCase{0x33D6BF95u, "0.000000"},  // 1e-7
                    SixDecimalsCase{0x000116C2u, "0.000000"},  // a subnormal, about 1e-40
                    SixDecimalsCase{0x3DCCCCCDu, "0.100000"},  // 0.100000001
                    SixDecimalsCase{0x40800000u, "4.000000"},
                    SixDecimalsCase{0x4176757Cu, "15.403683"},       // 15.403682708740234375
                    SixDecimalsCase{0x4996B43Fu, "1234567.875000"},  // the integer part is never cut
                    SixDecimalsCase{0x5368D4A5u, "999999995904.000000"}));

TEST(ResultLine, WritesBothNumbersWithoutALineEnd) {
  ScriptedStdConsole console("");
  series::Frame frame(console);
  frame.result_line(std::bit_cast<float>(0x4176757Cu), -0.0f);
  frame.result_line(4.0f, std::bit_cast<float>(0x3C000000u));
  EXPECT_EQ(console.output,
            "Suma 15.403683 z dokladnoscia 0.000000"
            "Suma 4.000000 z dokladnoscia 0.007812");
}

// The wait on a terminal is one key wait of the console, whatever the key.
// Which bytes make a key (Ctrl-C is the key 3, a cursor key's escape
// sequence is one key) is the console's: the key decoder's tests and the
// end-to-end tests in a terminal show it. Here: exactly one key is taken, a
// key with an extended code included (its second code is not waited for,
// which would take the next key), the line input is not touched, and an
// ended input ends the wait.
struct KeyCase {
  const char* name;
  bool any_key;
  platform::Key key;
};

class WaitKeyOnTerminal : public testing::TestWithParam<KeyCase> {};

TEST_P(WaitKeyOnTerminal, TakesOneKeyAndLeavesTheNextKeyAndTheLineInputAlone) {
  const KeyCase& c = GetParam();
  ScriptedStdConsole console("left over\n", /*terminal=*/true);
  if (c.any_key) console.press(c.key).press(platform::char_key('z'));
  series::Frame frame(console);
  frame.wait_key();
  EXPECT_EQ(console.key_waits, 1);
  EXPECT_EQ(console.transcript, "[key]");  // no line of input was asked for
  platform::Key next;
  if (c.any_key) {
    ASSERT_EQ(console.wait_key(next), platform::KeyRead::key);
    EXPECT_EQ(next, platform::char_key('z'));
  } else {
    EXPECT_EQ(console.wait_key(next), platform::KeyRead::ended);
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, WaitKeyOnTerminal,
                         testing::Values(KeyCase{"character_key", true, platform::char_key('a')},
                                         KeyCase{"two_code_key", true, platform::two_code_key(platform::scan::up)},
                                         KeyCase{"input_ended", false, {}}),
                         [](const testing::TestParamInfo<KeyCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

TEST(WaitKeyOnPipedInput, TakesExactlyOneByteOfStandardInput) {
  ScriptedStdConsole console("xy", /*terminal=*/false);
  series::Frame frame(console);
  frame.wait_key();
  EXPECT_EQ(console.key_waits, 0);
  EXPECT_EQ(frame.input().get(), 'y');
}

TEST(WaitKeyOnPipedInput, ReturnsAtOnceWhenTheInputHasEnded) {
  ScriptedStdConsole console("", /*terminal=*/false);
  series::Frame frame(console);
  frame.wait_key();
  frame.wait_key();
  EXPECT_EQ(console.key_waits, 0);
  EXPECT_TRUE(frame.input().ended());
}

}  // namespace

// The accuracy dialogue and the number reader: the typed lines and what each
// program makes of them, the syntax with what it leaves pending, whole
// sessions (blank lines, CR LF, byte 26, end of input), and the conversion
// checked against an exact reference on boundary and random decimals.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/core/exit.hpp"
#include "platform/core/scripted.hpp"
#include "series/accuracy.hpp"
#include "series/decimal.hpp"
#include "tests/series/reference_decimal.hpp"
#include "tests/series/support.hpp"

namespace {

using series::FloatRead;
using series_test::prompts;
using series_test::scale;
using series_test::Source;
const float pisum_bound = std::bit_cast<float>(std::uint32_t{0x358637BD});
constexpr float harmsum_bound = 0.0f;

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

constexpr std::uint32_t any_nan = 0x7FC00000;  // stands for a NaN of the row's sign
constexpr std::uint32_t negative_nan = 0xFFC00000;

const Source sources[] = {{"terminal", true, 4096}, {"pipe", false, 4096}, {"pipe_1", false, 1}, {"pipe_5", false, 5}};

struct Session {
  bool accepted = false;
  float eps = 0.0f;
  int status = 0;  // when not accepted
  std::string output;
  std::string transcript;
  std::string errors;
};

Session run_dialogue(std::string input, float lower_bound, const Source& src) {
  platform::ScriptedStdConsole console(std::move(input), src.terminal, src.chunk);
  console.program = "pisum";
  series::StdinReader reader(console);
  Session s;
  try {
    s.eps = series::read_accuracy(console, reader, lower_bound);
    s.accepted = true;
  } catch (const platform::ProgramExit& e) {
    s.status = e.status;
  }
  s.output = console.output;
  s.transcript = console.transcript;
  s.errors = console.errors;
  return s;
}

void expect_same_value(float got, std::uint32_t want, const std::string& where) {
  if (want == any_nan || want == negative_nan) {
    EXPECT_TRUE(std::isnan(got)) << where;
    EXPECT_EQ(std::signbit(got), want == negative_nan) << where;
  } else {
    EXPECT_EQ(bits(got), want) << where << " got " << got;
  }
}

// Each typed line: the number read, and whether pisum (lower bound 0x358637BD)
// and harmsum (lower bound 0) accept it or ask again.
TEST(ReadAccuracy, TypedLinesInBothPrograms) {
  using enum FloatRead;
  struct Row {
    const char* line;
    FloatRead b;         // what read_float gives
    std::uint32_t read;  // the value read, when b is a number
    bool pisum;
    bool harmsum;
  };
  // clang-format off
  const Row rows[] = {
      {"0.001", number, 0x3A83126F, true, true},
      {"1", number, 0x3F800000, true, true},
      {"1.00000005", number, 0x3F800000, true, true},
      {"1.0000001", number, 0x3F800001, false, false},
      {"0.99999994", number, 0x3F7FFFFF, true, true},
      {"0.000001", number, 0x358637BD, true, true},
      {"1e-6", number, 0x358637BD, true, true},
      {"9.99999883788404986262e-7", number, 0x358637BC, false, true},  // one below pisum's bound
      {"0.0000009", number, 0x35719787, false, true},
      {"0", number, 0x00000000, false, true},
      {"-0", number, 0x80000000, false, true},
      {"-0.5", number, 0xBF000000, false, false},
      {"0.5abc", number, 0x3F000000, true, true},
      {"0.5 0.7", number, 0x3F000000, true, true},
      {"5 0.5", number, 0x40A00000, false, false},
      {"0,5", number, 0x00000000, false, true},
      {"  .5", number, 0x3F000000, true, true},
      {"+.5", number, 0x3F000000, true, true},
      {"5.", number, 0x40A00000, false, false},
      {"1e-3", number, 0x3A83126F, true, true},
      {"1E-3", number, 0x3A83126F, true, true},
      {"1e", number, 0x3F800000, true, true},
      {"2e-1x", number, 0x3E4CCCCD, true, true},
      {"0.2.3", number, 0x3E4CCCCD, true, true},
      {"abc", no_number, 0, false, false},
      {"-", no_number, 0, false, false},
      {".", no_number, 0, false, false},
      {"+.", no_number, 0, false, false},
      {"- 5", no_number, 0, false, false},
      {"e5", no_number, 0, false, false},
      {"inf", no_number, 0, false, false},
      {"INF", no_number, 0, false, false},
      {"+IN", no_number, 0, false, false},
      {"\xb3\xf3" "dz", no_number, 0, false, false},  // a Polish letter is no number
      {"+INF", number, 0x7F800000, false, false},
      {"-INF", number, 0xFF800000, false, false},
      {"+NAN", number, any_nan, false, false},
      {"-NAN", number, negative_nan, false, false},
      {"1e39", number, 0x7F800000, false, false},
      {"1e5000", number, 0x7F800000, false, false},
      {"1e99999999999999999999999999", number, 0x7F800000, false, false},
      {"1e-50", number, 0x00000000, false, true},
      {"1e-5000", number, 0x00000000, false, true},
      {"-1e-99999999999999999999999999", number, 0x80000000, false, true},
      {"1e-40", number, 0x000116C2, false, true},
      // Below the smallest subnormal (2^-149, about 1.4013e-45) the value is
      // zero of the typed sign, even where the nearest float would be 2^-149.
      {"-1e-45", number, 0x80000000, false, true},
      {"-1.4e-45", number, 0x80000000, false, true},
      {"-7.1e-46", number, 0x80000000, false, true},
      {"-1.401e-45", number, 0x80000000, false, true},
      {"1.40129846432481707e-45", number, 0x00000000, false, true},  // the last 18 digits below 2^-149
      {"1.40129846432481708e-45", number, 0x00000001, false, true},  // the first above it
      {"-2.1e-45", number, 0x80000001, false, false},                // about 1.5 * 2^-149, down to 2^-149
      {"2.2e-45", number, 0x00000002, false, true},
      // The first 18 digits lie below the midpoint between 1 and the next
      // float, the whole number above it.
      {"1.0000000596046447753906251", number, 0x3F800000, true, true},
      {"1.00000005960464477", number, 0x3F800000, true, true},
      {"1.00000005960464478", number, 0x3F800001, false, false},
  };
  // clang-format on
  for (const Source& src : sources) {
    for (const Row& row : rows) {
      const std::string where = std::string(src.name) + " \"" + row.line + "\"";
      {
        platform::ScriptedStdConsole console(std::string(row.line) + "\n", src.terminal, src.chunk);
        series::StdinReader reader(console);
        float value = 0.0f;
        ASSERT_EQ(series::read_float(reader, value), row.b) << where;
        if (row.b == number) expect_same_value(value, row.read, where);
      }
      for (bool pisum : {true, false}) {
        // A second line that both accept shows whether the first was rejected.
        const Session s = run_dialogue(std::string(row.line) + "\n0.25\n", pisum ? pisum_bound : harmsum_bound, src);
        const bool accepted = pisum ? row.pisum : row.harmsum;
        const std::string who = where + (pisum ? " pisum" : " harmsum");
        ASSERT_TRUE(s.accepted) << who;
        EXPECT_EQ(s.errors, "") << who;
        if (accepted) {
          EXPECT_EQ(s.output, prompts(1)) << who;
          expect_same_value(s.eps, row.read, who);
        } else {
          EXPECT_EQ(s.output, prompts(2)) << who;
          EXPECT_EQ(s.eps, 0.25f) << who;
        }
      }
    }
  }
}

TEST(ReadAccuracy, WholeSessions) {
  const std::string end_message = "pisum: no accuracy given before the end of input\n";
  struct Case {
    const char* name;
    std::string input;
    int prompts;
    bool accepted;  // 0.25 accepted; otherwise the program ends with status 1
  };
  // clang-format off
  const Case cases[] = {
      {"blank lines wait without a new prompt", "\n   \n\t\v\f\n  0.25\n", 1, true},
      {"rejected answers prompt again", "abc\n5\n-0.5\n+INF\n0.25\n", 5, true},
      {"CR LF lines", "abc\r\n\r\n0.25\r\n", 2, true},
      {"rest of a line is dropped", "2 0.25\n0.25\n", 2, true},
      {"last line without a line end", "x\n0.25", 2, true},
      {"byte 26 right after the number", "0.25\x1a" "0.5\n", 1, true},
      {"byte 26 hides what follows", "abc\n\x1a" "0.25\n", 2, false},
      {"empty input", "", 1, false},
      {"blank lines, then the end", "\n \n\t", 1, false},
      {"rejected answer, then the end", "5\n", 2, false},
      {"no number and no line end", "abc", 2, false},
      {"binary bytes are no number", std::string(1, '\0') + "\xff\n0.25\n", 2, true},
      {"a long rejected line", std::string(20000, 'x') + "\n0.25\n", 2, true},
      {"a long line with no line end", std::string(20000, '7'), 2, false},
  };
  // clang-format on
  for (const Source& src : sources) {
    for (const Case& c : cases) {
      const std::string who = std::string(src.name) + ": " + c.name;
      const Session s = run_dialogue(c.input, pisum_bound, src);
      EXPECT_EQ(s.output, prompts(c.prompts)) << who;
      EXPECT_EQ(s.accepted, c.accepted) << who;
      if (c.accepted) {
        EXPECT_EQ(s.eps, 0.25f) << who;
        EXPECT_EQ(s.errors, "") << who;
      } else {
        EXPECT_EQ(s.status, 1) << who;
        EXPECT_EQ(s.errors, end_message) << who;
      }
    }
  }
}

TEST(ReadAccuracy, PromptComesBeforeEachReadAndTheDiscardDoesNotReadAhead) {
  // On a terminal a rejected line is dropped from what has arrived; the next
  // line is asked for only after the next prompt.
  const Session s = run_dialogue("abc\n\n0.25 x\n", pisum_bound, {"terminal", true, 4096});
  EXPECT_EQ(s.transcript, "Podaj dokladnosc: [read]Podaj dokladnosc: [read][read]");
  EXPECT_EQ(s.eps, 0.25f);
}

TEST(ReadAccuracy, LineCutOffByEndOfFileKeyOnATerminal) {
  // Ctrl-D in mid-line hands over "abc" without its line end; the discard
  // drops what has arrived and must not wait for the next line, which is the
  // answer to the next prompt. From a pipe the same bytes are one line.
  struct Case {
    bool terminal;
    int prompts;
    bool accepted;
  };
  for (const Case& c : {Case{true, 2, true}, Case{false, 2, false}}) {
    const Session s = run_dialogue("abc0.25\n", pisum_bound, {"cut", c.terminal, 3});
    EXPECT_EQ(s.output, prompts(c.prompts)) << c.terminal;
    EXPECT_EQ(s.accepted, c.accepted) << c.terminal;
    if (c.accepted) {
      EXPECT_EQ(s.eps, 0.25f);
    }
  }
  const Session s = run_dialogue("abc0.25\n", pisum_bound, {"cut", true, 3});
  EXPECT_EQ(s.transcript, "Podaj dokladnosc: [read]Podaj dokladnosc: [read][read]");
}

TEST(ReadAccuracy, TheMessageNamesTheConsolesProgram) {
  for (const char* program : {"pisum", "harmsum"}) {
    platform::ScriptedStdConsole console("");
    console.program = program;
    series::StdinReader reader(console);
    EXPECT_THROW(series::read_accuracy(console, reader, 0.0f), platform::ProgramExit);
    EXPECT_EQ(console.errors, std::string(program) + ": no accuracy given before the end of input\n");
  }
}

TEST(ReadAccuracy, ReaderStaysUsableAfterTheDialogue) {
  // The frame's final wait on a piped input takes the next byte.
  for (const Source& src : sources) {
    platform::ScriptedStdConsole console("x\n0.5\nk", src.terminal, src.chunk);
    series::StdinReader reader(console);
    EXPECT_EQ(series::read_accuracy(console, reader, 0.0f), 0.5f);
    EXPECT_EQ(reader.get(), 'k') << src.name;
  }
}

// What read_float leaves pending: the character that ended the number or
// showed that none stands there.
TEST(ReadFloat, SyntaxAndWhatIsHandedBack) {
  using enum FloatRead;
  struct Row {
    std::string text;
    FloatRead b;
    std::uint32_t value;
    int next;  // the next character got afterwards, -1 for the end
  };
  // clang-format off
  const Row rows[] = {
      {"  \n\n\t7;", number, 0x40E00000, ';'},  // white space across lines
      {"\v\f7 ", number, 0x40E00000, ' '},
      {"\xa0" "7", no_number, 0, 0xA0},             // byte 160 is not white space
      {std::string("\0" "7", 2), no_number, 0, 0},
      {"", end_of_input, 0, -1},
      {" \n \n", end_of_input, 0, -1},
      {"12", number, 0x41400000, -1},           // the end also ends a number
      {"+ 5", no_number, 0, ' '},
      {"--5", no_number, 0, '-'},
      {"+-5", no_number, 0, '-'},
      {"-.x", no_number, 0, 'x'},
      {"..5", no_number, 0, '.'},
      {"e5", no_number, 0, 'e'},
      {"+", no_number, 0, -1},
      {"+inf", no_number, 0, 'i'},
      {"+INX", no_number, 0, 'X'},
      {"-NAX", no_number, 0, 'X'},
      {"+I", no_number, 0, -1},
      {"+INFINITY", number, 0x7F800000, 'I'},
      {"-INF5", number, 0xFF800000, '5'},
      {"1e5e3", number, 0x47C35000, 'e'},
      {"1e+x", number, 0x3F800000, 'x'},
      {"1E-", number, 0x3F800000, -1},
      {"2.5e1.5", number, 0x41C80000, '.'},
      {".5.", number, 0x3F000000, '.'},
      {"0.0000", number, 0x00000000, -1},
      {"-000.000e7", number, 0x80000000, -1},
      {"00012.5000", number, 0x41480000, -1},
      {"0.000000000000000000000000000000000000000000001", number, 0x00000000, -1},  // 1e-45, below 2^-149
      {"0.0000000000000000000000000000000000000000000015", number, 0x00000001, -1},
      {"7.0064923216240853e-46", number, 0x00000000, -1},  // just under half the smallest subnormal
      {"7.0064923216240854e-46", number, 0x00000000, -1},  // just over it: still below 2^-149
      {"-1.4012984643248171e-45", number, 0x80000001, -1},  // just over 2^-149
      {"3.40282356e38", number, 0x7F7FFFFF, -1},
      {"3.40282357e38", number, 0x7F800000, -1},            // over the midpoint below 2^128
      // Exactly that midpoint, but its first 18 digits lie below it.
      {"340282356779733661637539395458142568448", number, 0x7F7FFFFF, -1},
      {"1.17549435e-38", number, 0x00800000, -1},
  };
  // clang-format on
  for (const Source& src : sources) {
    for (const Row& row : rows) {
      platform::ScriptedStdConsole console(row.text, src.terminal, src.chunk);
      series::StdinReader reader(console);
      float value = 0.0f;
      const std::string where = std::string(src.name) + " " + testing::PrintToString(row.text);
      EXPECT_EQ(series::read_float(reader, value), row.b) << where;
      if (row.b == number) expect_same_value(value, row.value, where);
      EXPECT_EQ(reader.get(), row.next) << where;
    }
  }
}

TEST(ReadFloat, ManyDigitsAreCountedNotHeld) {
  const std::string zeros(100000, '0');
  struct Row {
    std::string text;
    std::uint32_t value;
  };
  const Row rows[] = {
      {"1" + zeros, 0x7F800000},
      {"0." + zeros + "1", 0x00000000},
      {"1" + zeros + "e-100000", 0x3F800000},
      {"0." + zeros + "25e100000", 0x3E800000},
      {"1" + std::string(100000, '9') + "e-100000", 0x40000000},  // truncated to 18 nines
      {"1e" + zeros + "1", 0x41200000},
  };
  for (const Row& row : rows) {
    platform::ScriptedStdConsole console(row.text + "\n", false, 777);
    series::StdinReader reader(console);
    float value = 0.0f;
    ASSERT_EQ(series::read_float(reader, value), series::FloatRead::number);
    EXPECT_EQ(bits(value), row.value) << row.text.substr(0, 12);
    EXPECT_EQ(reader.get(), '\n');
  }
}

// ---- The conversion against the exact reference ----

void expect_conversion(bool negative, const std::string& digits, std::int64_t power) {
  const float want = reference_decimal::convert(negative, digits, power);
  const float got = series::decimal_to_float(negative, digits, power);
  EXPECT_EQ(bits(got), bits(want)) << (negative ? "-" : "") << digits << "e" << power;
}

// The decimal text of m * 10^power with the last digit moved by delta (-1,
// 0, +1), as a digit string.
std::string nudged(std::string digits, int delta) {
  if (delta > 0) {
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) return "1" + digits;
    ++digits[i - 1];
  } else if (delta < 0) {
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '0') digits[--i] = '9';
    if (i == 0) return "0";
    --digits[i - 1];
  }
  return digits;
}

// Checks the decimal forms of m * 2^e around it: exact, and cut to 17, 18, 19
// and 25 digits with the last one moved either way. Cutting a long exact
// halfway value to 18 digits puts it just under the halfway point, where the
// rounding to 64 bits can carry it back onto it.
void check_around(double x) {
  int exp2 = 0;
  const double frac = std::frexp(x, &exp2);
  const auto m = static_cast<std::uint64_t>(std::ldexp(frac, 53));
  std::int64_t power = 0;
  const std::string exact = reference_decimal::exact_decimal(m, exp2 - 53, power);
  for (std::size_t cut : {std::size_t{17}, std::size_t{18}, std::size_t{19}, std::size_t{25}, exact.size()}) {
    if (cut > exact.size()) continue;
    const std::string head = exact.substr(0, cut);
    const std::int64_t p = power + static_cast<std::int64_t>(exact.size() - cut);
    for (int delta : {-1, 0, 1}) {
      expect_conversion(false, nudged(head, delta), p);
      expect_conversion(true, nudged(head, delta), p);
    }
  }
}

TEST(DecimalToFloat, AgreesWithTheReferenceAtFloatBoundaries) {
  std::vector<std::uint32_t> floats = {
      0x00000001, 0x00000002, 0x00000003, 0x007FFFFF, 0x00800000, 0x00800001, 0x3F800000, 0x3F7FFFFF,
      0x358637BD, 0x3A83126F, 0x7F7FFFFE, 0x7F7FFFFF, 0x4B800000, 0x5F800000, 0x00400000,
  };
  std::mt19937 rng(20240611);
  for (int i = 0; i < 300 / scale; ++i) floats.push_back(static_cast<std::uint32_t>(rng() % 0x7F7FFFFF + 1));
  for (int i = 0; i < 100 / scale; ++i)
    floats.push_back(static_cast<std::uint32_t>(rng() % 0x00800000 + 1));  // subnormals
  for (std::uint32_t u : floats) {
    const double f = std::bit_cast<float>(u);
    const double next = u == 0x7F7FFFFF ? std::ldexp(1.0, 128) : double{std::bit_cast<float>(u + 1)};
    check_around(f);
    check_around((f + next) / 2);  // exact in double: floats have 24 bits
  }
  // Half the smallest subnormal and the range up to it: zero.
  check_around(std::ldexp(1.0, -150));
  check_around(std::ldexp(1.5, -150));
  check_around(std::ldexp(1.0, -149) * (1 - 0x1p-40));
}

TEST(DecimalToFloat, AgreesWithTheReferenceAtExtendedHalfwayPoints) {
  // d * 10^k = d * 5^k * 2^k: where d * 5^k has 65 bits and is odd it lies
  // exactly halfway between two 64-bit values; a few more bits give the near
  // cases on either side.
  for (std::int64_t k = 0; k <= 50; ++k) {
    reference_decimal::Nat five_k(1);
    for (std::int64_t i = 0; i < k; ++i) five_k = reference_decimal::times_small(five_k, 5);
    const std::size_t b5 = five_k.bits();
    if (b5 > 68) break;
    for (std::uint64_t d = 1; d < 4000 / static_cast<std::uint64_t>(scale); d += 2) {
      const std::size_t total = reference_decimal::times_small(five_k, static_cast<std::uint32_t>(d)).bits();
      if (total >= 65 && total <= 68) expect_conversion(false, std::to_string(d), k);
    }
    // 18-digit multiples near the top of the digit range.
    for (std::uint64_t d = 999999999999999000; d < 999999999999999000 + 200 / static_cast<std::uint64_t>(scale); ++d) {
      expect_conversion(false, std::to_string(d), k - 18);
      expect_conversion(true, std::to_string(d), -k - 18);
    }
  }
}

TEST(DecimalToFloat, AgreesWithTheReferenceOnRandomDecimals) {
  std::mt19937_64 rng(77);
  for (int i = 0; i < 20000 / scale; ++i) {
    const auto n = static_cast<std::size_t>(1 + rng() % 25);
    std::string digits;
    for (std::size_t j = 0; j < n; ++j) digits += static_cast<char>('0' + rng() % 10);
    // Mostly where the values are finite and nonzero, sometimes far outside.
    std::int64_t power = static_cast<std::int64_t>(rng() % 110) - 70 - static_cast<std::int64_t>(n);
    if (rng() % 16 == 0) power = static_cast<std::int64_t>(rng() % 2000) - 1000;
    expect_conversion(rng() % 2 == 0, digits, power);
  }
  // The far ends of the power range.
  for (std::int64_t power : {INT64_MIN, INT64_MIN + 1, std::int64_t{-1000000}, std::int64_t{1000000}, INT64_MAX}) {
    expect_conversion(false, "123456789012345678999", power);
  }
}

// The step before the float, bit for bit: a wrong round or sticky bit at the
// 64-bit rounding seldom shows in the float, which rounds again.
TEST(DecimalToExtended, RoundsOnceTo64BitsLikeTheReference) {
  auto check = [](bool negative, const std::string& digits, std::int64_t power) {
    std::uint64_t sig = 0;
    std::int64_t e = 0;
    ASSERT_EQ(reference_decimal::round_to_64_bits(digits, power, sig, e), reference_decimal::Kind::finite);
    const series::ExtendedBits want{static_cast<std::uint16_t>((negative ? 0x8000 : 0) | (e + 63 + 16383)), sig};
    const series::ExtendedBits got = series::decimal_to_extended(negative, digits, power).bits();
    EXPECT_EQ(got.sign_exponent, want.sign_exponent) << digits << "e" << power;
    EXPECT_EQ(got.significand, want.significand) << digits << "e" << power;
  };
  std::mt19937_64 rng(1234);
  for (int i = 0; i < 20000 / scale; ++i) {
    const auto n = static_cast<std::size_t>(1 + rng() % 18);
    std::string digits(1, static_cast<char>('1' + rng() % 9));
    for (std::size_t j = 1; j < n; ++j) digits += static_cast<char>('0' + rng() % 10);
    check(rng() % 2 == 0, digits, static_cast<std::int64_t>(rng() % 131) - 80);
  }
  // Exact ties and their neighbours: odd d * 5^k of 65 bits.
  check(false, "3", 27);
  check(false, "29", 26);
  check(false, "30000000000000001", 11);
  check(false, "999999999999999999", -80);
  check(false, "1", 50);
}

TEST(DecimalToFloat, AgreesWithTheReferenceWhereThePowerIsCut) {
  // Around the powers where every result is zero or infinity, with the
  // smallest and the largest digits: cutting the power there must not show.
  const char* digit_strings[] = {"1", "7", "999999999999999999", "700649232162408535", "340282356779733661"};
  for (const char* digits : digit_strings) {
    for (std::int64_t power = -100; power <= -55; ++power) expect_conversion(false, digits, power);
    for (std::int64_t power = 20; power <= 60; ++power) expect_conversion(true, digits, power);
  }
}

// Whole texts through read_float, read after read until the input ends,
// against the reference syntax: result, value and what stays pending.
TEST(ReadFloat, AgreesWithTheReferenceOnRandomTexts) {
  const std::string alphabet = "0123456789012345678900000....eeE++--IINNFA \n\t\r\x1ax,";
  std::mt19937 rng(4242);
  for (int i = 0; i < 3000 / scale; ++i) {
    std::string raw;
    const std::size_t n = rng() % 40;
    for (std::size_t j = 0; j < n; ++j) raw += alphabet[rng() % alphabet.size()];
    const std::string text = reference_decimal::input_model(raw);
    const Source src{"random", rng() % 2 == 0, 1 + rng() % 8};
    platform::ScriptedStdConsole console(raw, src.terminal, src.chunk);
    series::StdinReader reader(console);
    std::size_t at = 0;
    for (;;) {
      const reference_decimal::Read want = reference_decimal::read_number(text, at);
      float value = 0.0f;
      const FloatRead b = series::read_float(reader, value);
      const std::string where = testing::PrintToString(raw) + " at " + std::to_string(at);
      ASSERT_EQ(b, want.result) << where;
      if (b == FloatRead::number) {
        if (std::isnan(want.value)) {
          EXPECT_TRUE(std::isnan(value)) << where;
          EXPECT_EQ(std::signbit(value), std::signbit(want.value)) << where;
        } else {
          EXPECT_EQ(bits(value), bits(want.value)) << where;
        }
      }
      if (b == FloatRead::end_of_input) break;
      at = want.next;
      // A read that gives 0 leaves its character pending: step past it as
      // the dialogue's discard would, by one character.
      if (b == FloatRead::no_number) {
        const int c = reader.get();
        ASSERT_EQ(c, at < text.size() ? static_cast<unsigned char>(text[at]) : -1) << where;
        if (c < 0) break;
        ++at;
      }
    }
  }
}

}  // namespace

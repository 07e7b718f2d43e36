// The partial sums as text (--sums=FILE): each sum's shortest digits, the
// passes kept, and the rows of both programs against their literal loops.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/program.hpp"
#include "platform/core/scripted.hpp"
#include "series/decimal.hpp"
#include "series/extended.hpp"
#include "series/partial_sums.hpp"
#include "series/programs.hpp"
#include "tests/series/support.hpp"

namespace {

using series::Extended;
using series::float_text;
using series::PartialSums;
using series::x;

float from_bits(std::uint32_t bits) { return std::bit_cast<float>(bits); }
std::uint32_t bits_of(float f) { return std::bit_cast<std::uint32_t>(f); }

// ---- Shortest digits ----

TEST(FloatText, ShortestDigitsInPlainOrExponentForm) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {1.0f, "1"},
      {0.5f, "0.5"},
      {0.1f, "0.1"},  // 0.100000001490116...: one digit reads back
      {0.8666667f, "0.8666667"},
      {from_bits(0x4176757Cu), "15.403683"},  // harmsum's settled sum, 15.403682708740234375
      {16777216.0f, "16777216"},
      {1e10f, "10000000000"},
      {1e-6f, "0.000001"},  // the plain form's lowest power of ten is -6
      {1.5e-7f, "1.5e-7"},
      {1e21f, "1e+21"},
      {3e30f, "3e+30"},
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
      {std::numeric_limits<float>::min(), "1.1754944e-38"},
      // 1e-45 is below the smallest subnormal, which the reader takes as zero.
      {std::numeric_limits<float>::denorm_min(), "2e-45"},
      {from_bits(0x3F800001u), "1.0000001"},
      {from_bits(0x4B7FFFFFu), "16777215"},
      {-2.5f, "-2.5"},
      {0.0f, "0"},
      {-0.0f, "-0"},
      {std::numeric_limits<float>::infinity(), "inf"},
      {-std::numeric_limits<float>::infinity(), "-inf"},
      {std::numeric_limits<float>::quiet_NaN(), "nan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(float_text(c.value), c.text);
  }
}

// The number of significant digits in a text of float_text's: a whole
// number's trailing zeros only place it.
int significant_digits(const std::string& text) {
  std::string digits;
  for (char c : text.substr(0, text.find('e'))) {
    if (c >= '0' && c <= '9' && (c != '0' || !digits.empty())) digits += c;
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  return static_cast<int>(digits.size());
}

// The fewest digits that the C library's correctly rounded conversions give
// back the float with.
int reference_digits(float value) {
  for (int digits = 1;; ++digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*e", digits - 1, static_cast<double>(value));
    if (bits_of(std::strtof(text, nullptr)) == bits_of(value)) return digits;
  }
}

// Floats of every binade, normal and subnormal, and the programs' range
// (sums from 0.78 to 16) more densely: the text reads back as the same float
// through the C library and through the programs' own reader, with as few
// digits as the C library needs.
TEST(FloatText, ReadsBackAsTheSameFloatWithTheFewestDigits) {
  std::vector<std::uint32_t> patterns;
  for (std::uint32_t u = 1; u < 0x7F800000u; u += 40503u * series_test::scale) patterns.push_back(u);
  for (std::uint32_t u = 0x3F400000u; u < 0x41800000u; u += 997u * series_test::scale) patterns.push_back(u);
  for (std::uint32_t u : patterns) {
    const float value = from_bits(u);
    const std::string text = float_text(value);
    SCOPED_TRACE(text);
    ASSERT_EQ(bits_of(std::strtof(text.c_str(), nullptr)), u);
    // The programs' reader, on the digits and the power of ten.
    std::string digits;
    std::int64_t power = 0;
    bool after_point = false;
    const std::size_t e = text.find('e');
    for (char c : text.substr(0, e)) {
      if (c == '.') {
        after_point = true;
      } else {
        digits += c;
        if (after_point) --power;
      }
    }
    if (e != std::string::npos) power += std::stoll(text.substr(e + 1));
    EXPECT_EQ(bits_of(series::decimal_to_float(false, digits, power)), u);
    // Below 10^-44 the reader's zero makes one more digit needed.
    if (u > 8) {
      EXPECT_EQ(significant_digits(text), reference_digits(value));
    }
  }
}

// ---- The passes kept ----

TEST(PartialSumsPasses, EveryPassUpToATousandThenLogSpaced) {
  struct Case {
    std::int64_t pass;
    bool kept;
  };
  const Case cases[] = {
      {0, false},
      {1, true},
      {2, true},
      {1023, true},
      {1024, true},
      {1025, false},
      {1031, false},
      {1032, true},
      {2040, true},
      {2047, false},
      {2048, true},
      {2056, false},
      {2064, true},
      {4096 + 32, true},
      {4096 + 16, false},
      {2097151, false},
      {2097152, true},
      {16777216, true},
      {16777216 - 65536, true},
      {16666669, false},
      {16777216 - 1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(PartialSums::kept(c.pass), c.kept) << c.pass;

  // next_kept is the next pass kept; each doubling from 1024 on keeps 128.
  std::int64_t in_doubling = 0;
  std::int64_t doubling_end = 2048;
  std::int64_t next = PartialSums::next_kept(0);
  for (std::int64_t pass = 1; pass <= (std::int64_t{1} << 24); ++pass) {
    ASSERT_EQ(PartialSums::kept(pass), pass == next) << pass;
    if (pass != next) continue;
    next = PartialSums::next_kept(pass);
    if (pass > 1024) ++in_doubling;
    if (pass == doubling_end) {
      EXPECT_EQ(in_doubling, PartialSums::per_doubling) << pass;
      in_doubling = 0;
      doubling_end *= 2;
    }
  }
}

// ---- The rows against the literal loops ----

struct Row {
  std::int64_t pass;
  float sum;
  bool operator==(const Row&) const = default;
};

// The rows of a text, each sum read by the C library; the header checked.
std::vector<Row> read_rows(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "pass\tsum");
  std::vector<Row> rows;
  while (std::getline(in, line)) {
    const std::size_t tab = line.find('\t');
    EXPECT_NE(tab, std::string::npos) << line;
    EXPECT_EQ(line.find('\t', tab + 1), std::string::npos) << line;
    rows.push_back({std::stoll(line.substr(0, tab)), std::strtof(line.c_str() + tab + 1, nullptr)});
  }
  return rows;
}

// What a literal loop's rows are: every pass kept, the last pass to change
// the sum when a later one does not, and the last pass.
class ExpectedRows {
 public:
  void pass(std::int64_t k, float before, float suma) {
    if (suma == before && !settled_) {
      settled_ = true;
      if (rows_.empty() || rows_.back().pass != k - 1) rows_.push_back({k - 1, before});
    }
    if (PartialSums::kept(k)) rows_.push_back({k, suma});
    last_ = {k, suma};
  }
  std::vector<Row> end() {
    if (rows_.empty() || rows_.back().pass != last_.pass) rows_.push_back(last_);
    return rows_;
  }

 private:
  std::vector<Row> rows_;
  Row last_{};
  bool settled_ = false;
};

std::vector<Row> literal_pi_rows(float eps) {
  ExpectedRows rows;
  float suma = 0.0f, el = 1.0f, i = 3.0f;
  std::int64_t k = 0;
  do {
    const float before = suma;
    suma = (x(el) + x(suma)).to_float();
    el = ((Extended::from_double(-1.0) / x(i)) + (x(1.0f) / (x(i) + x(2.0f)))).to_float();
    i = (x(4.0f) + x(i)).to_float();
    rows.pass(++k, before, suma);
  } while (-x(el) > x(eps));
  return rows.end();
}

// Up to the first term below eps; when none ever is, up to the first pass
// that adds nothing, where the program stops.
std::vector<Row> literal_harmonic_rows(float eps) {
  ExpectedRows rows;
  float suma = 0.0f, el = 1.0f, i = 1.0f;
  std::int64_t k = 0;
  const bool ends = (x(1.0f) / x(16777216.0f)).to_float() < eps;
  while (x(el) >= x(eps)) {
    const float before = suma;
    el = (x(1.0f) / x(i)).to_float();
    suma = (x(el) + x(suma)).to_float();
    i = (x(1.0f) + x(i)).to_float();
    rows.pass(++k, before, suma);
    if (!ends && suma == before) break;
  }
  return rows.end();
}

TEST(PartialSumsRows, PisumRowsAreItsLoopsSums) {
  for (const char* typed : {"1", "0.5", "0.1", "0.01", "0.001", "0.0001", "0.000001", "0.13333334"}) {
    SCOPED_TRACE(typed);
    const float eps = std::strtof(typed, nullptr);
    PartialSums sums;
    const series::PiSeries s = series::pi_series(eps, &sums);
    const std::vector<Row> rows = read_rows(sums.text());
    EXPECT_EQ(rows, literal_pi_rows(eps));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back(), (Row{s.passes, s.suma}));
  }
}

// The program's loop (counting runs from pass 4096, or from the second),
// and the same kept to the extended steps, give the literal loop's rows:
// within runs, once the sum has settled, and where the loop never ends.
TEST(PartialSumsRows, HarmsumRowsAreTheLiteralLoopsSumsWhereverItCounts) {
  std::vector<const char*> typed = {"1", "0.5", "0.1", "0.0078125", "0.001", "0.0001"};
#ifndef TESTS_SLOW
  for (const char* t : {"0.00001", "0.0000001", "0.00000006", "0.00000005960465", "0"}) typed.push_back(t);
#endif
  for (const char* t : typed) {
    SCOPED_TRACE(t);
    const float eps = std::strtof(t, nullptr);
    const std::vector<Row> expected = literal_harmonic_rows(eps);
    for (const std::int64_t first_run : {series::harmonic_first_run_pass, std::int64_t{2}}) {
      PartialSums program, extended;
      const series::HarmonicSeries s = series::harmonic_series(eps, first_run, &program);
      static_cast<void>(series::harmonic_series_extended(eps, first_run, &extended));
      EXPECT_EQ(read_rows(program.text()), expected) << first_run;
      EXPECT_EQ(extended.text(), program.text()) << first_run;
      EXPECT_EQ(expected.back(), (Row{s.passes, s.suma}));
    }
  }
}

// A few thousand rows at most, harmsum's longest run included.
TEST(PartialSumsRows, HarmsumsLongestRunStaysAFewThousandRows) {
  PartialSums sums;
  const series::HarmonicSeries s =
      series::harmonic_series(std::strtof("0.00000005960465", nullptr), series::harmonic_first_run_pass, &sums);
  EXPECT_EQ(s.passes, 16777216);
  const std::vector<Row> rows = read_rows(sums.text());
  EXPECT_EQ(rows.size(), 1024u + 14u * 128u + 1u);  // the pass before 2^21, which adds nothing
  EXPECT_EQ(rows.back(), (Row{16777216, from_bits(0x4176757Cu)}));
}

// ---- The programs with and without the file ----

class TextSumsFile final : public platform::SumsFile {
 public:
  void write(std::string_view text) override {
    text_ += text;
    ++writes;
  }
  const char* error() const override { return nullptr; }
  std::string text_;
  int writes = 0;
};

TextSumsFile* sums_file = nullptr;
void pisum_with_sums(platform::StdConsole& console) { series::pisum(console, sums_file); }
void harmsum_with_sums(platform::StdConsole& console) { series::harmsum(console, sums_file); }

// The console sees the same bytes in the same order with the file and
// without; the file gets the loop's rows once, before the result line.
TEST(PartialSumsPrograms, TheConsoleSeesTheSameWithTheFileAsWithout) {
  struct Case {
    void (*plain)(platform::StdConsole&);
    void (*with_sums)(platform::StdConsole&);
    const char* input;
    std::string rows;
  };
  PartialSums pi, harmonic;
  series::pi_series(0.01f, &pi);
  series::harmonic_series(0.001f, series::harmonic_first_run_pass, &harmonic);
  const Case cases[] = {
      {series::pisum, pisum_with_sums, "2\n0.01\n", pi.text()},
      {series::harmsum, harmsum_with_sums, "x\n0.001\n", harmonic.text()},
  };
  for (const Case& c : cases) {
    for (const bool terminal : {true, false}) {
      SCOPED_TRACE(std::string(c.input) + (terminal ? " terminal" : " pipe"));
      platform::ScriptedStdConsole plain(c.input, terminal), with_sums(c.input, terminal);
      plain.press(platform::char_key('q'));
      with_sums.press(platform::char_key('q'));
      TextSumsFile file;
      sums_file = &file;
      EXPECT_EQ(platform::run_scripted<platform::StdConsole>(c.plain, plain), 0);
      EXPECT_EQ(platform::run_scripted<platform::StdConsole>(c.with_sums, with_sums), 0);
      sums_file = nullptr;
      EXPECT_EQ(with_sums.transcript, plain.transcript);
      EXPECT_EQ(with_sums.output, plain.output);
      EXPECT_EQ(file.writes, 1);
      EXPECT_EQ(file.text_, c.rows);
    }
  }
}

}  // namespace

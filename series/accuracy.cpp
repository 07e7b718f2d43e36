// The accuracy dialogue and the number reader of the series programs; the
// value of the number is decimal.cpp's.
#include "series/accuracy.hpp"

#include <limits>
#include <string_view>

#include "series/decimal.hpp"

namespace series {

namespace {

// ---- Number syntax ----

bool is_white_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool is_digit(int c) { return c >= '0' && c <= '9'; }

float signed_infinity(bool negative) {
  return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
}

constexpr std::string_view prompt = "Podaj dokladnosc: ";

}  // namespace

namespace {

// The steps of read_float, each taking the characters of its part of the
// number; `c` is the first character not yet taken.

// INF or NAN, only right after a sign, in capitals, spelt out whole (the
// first letter is `c`). A word spelt otherwise is no number, its wrong
// letter given back.
FloatRead read_word(StdinReader& input, int c, bool negative, float& value) {
  const bool infinity = c == 'I';
  for (char expected : std::string_view(infinity ? "NF" : "AN")) {
    if (input.get() != static_cast<unsigned char>(expected)) {
      input.unget();
      return FloatRead::no_number;
    }
  }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  value = infinity ? signed_infinity(negative) : (negative ? -nan : nan);
  return FloatRead::number;
}

// The digits, with at most one point among them: false when there is no
// digit. `fraction` counts the digits after the point.
bool read_digits(StdinReader& input, int& c, SignificantDigits& digits, std::int64_t& fraction) {
  bool point = false;
  bool any_digit = false;
  for (;; c = input.get()) {
    if (is_digit(c)) {
      any_digit = true;
      if (point) count_up(fraction);
      digits.add(c - '0');
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return any_digit;
    }
  }
}

// The exponent after an "e" or "E": any number of digits, saturating; an
// "e" without digits stands for 0 and is used up with its sign. 0 when `c`
// begins none.
std::int64_t read_exponent(StdinReader& input, int& c) {
  std::int64_t exponent = 0;
  if (c != 'e' && c != 'E') return exponent;
  c = input.get();
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    c = input.get();
  }
  for (; is_digit(c); c = input.get()) {
    if (exponent < count_limit / 10) exponent = exponent * 10 + (c - '0');
  }
  return negative ? -exponent : exponent;
}

}  // namespace

// The number's syntax read in one pass, part after part, as it is written:
// white space, a sign, then INF or NAN, or the digits and the exponent. The
// character after the number is given back.
FloatRead read_float(StdinReader& input, float& value) {
  int c = input.get();
  while (is_white_space(c)) c = input.get();
  if (c < 0) return FloatRead::end_of_input;

  bool negative = false;
  const bool explicit_sign = c == '+' || c == '-';
  if (explicit_sign) {
    negative = c == '-';
    c = input.get();
  }
  if (explicit_sign && (c == 'I' || c == 'N')) return read_word(input, c, negative, value);

  SignificantDigits digits;
  std::int64_t fraction = 0;
  if (!read_digits(input, c, digits, fraction)) {
    input.unget();
    return FloatRead::no_number;
  }
  const std::int64_t exponent = read_exponent(input, c);
  input.unget();

  value = decimal_to_float(negative, digits, exponent - fraction);
  return FloatRead::number;
}

void discard_pending_input(StdinReader& input) { input.discard_line(); }

float read_accuracy(platform::StdConsole& console, StdinReader& input, float lower_bound) {
  float eps = no_accuracy;
  for (;;) {
    console.write_output(prompt);
    float value = 0.0f;
    const FloatRead b = read_float(input, value);
    if (b == FloatRead::number) eps = value;
    discard_pending_input(input);
    if (b != FloatRead::number) eps = no_accuracy;
    if (b == FloatRead::end_of_input) {
      // Asking again would only write the prompt without end.
      console.report_error("no accuracy given before the end of input");
      console.exit(1);
    }
    // Upper test first. A NaN cannot be ordered: it fails the test like a
    // value above 1 and is asked for again.
    if (!(eps <= 1.0f)) continue;
    if (eps < lower_bound) continue;
    return eps;
  }
}

}  // namespace series

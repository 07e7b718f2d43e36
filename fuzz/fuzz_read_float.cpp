// Fuzz target for the series programs' number reader: arbitrary bytes as
// standard input, read number after number (and once through the whole
// accuracy dialogue), each result checked against the exact reference
// reader: the same result, the same value to the bit, the same character
// left pending. Any disagreement aborts.
//
// The first byte picks how the input arrives: a terminal (whole lines, as
// its line input gives them, so the discard always finds the line's end) or
// a pipe in pieces of 1 to 64 bytes, and whether each read is followed by
// the dialogue's line discard.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/exit.hpp"
#include "platform/core/scripted.hpp"
#include "series/accuracy.hpp"
#include "tests/series/reference_decimal.hpp"

namespace {

[[noreturn]] void disagree(const char* what, const std::string& raw, std::size_t at) {
  std::fprintf(stderr, "fuzz_read_float: %s at %zu of %zu bytes\n", what, at, raw.size());
  std::abort();
}

bool same_value(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
  std::uint32_t ua = 0;
  std::uint32_t ub = 0;
  std::memcpy(&ua, &a, sizeof ua);
  std::memcpy(&ub, &b, sizeof ub);
  return ua == ub;
}

// Where the reference stands after the discard: past the next line feed.
std::size_t after_line(const std::string& text, std::size_t at) {
  const std::size_t nl = text.find('\n', at);
  return nl == std::string::npos ? text.size() : nl + 1;
}

void check_reads(const std::string& raw, bool terminal, std::size_t chunk, bool discard) {
  const std::string text = reference_decimal::input_model(raw);
  platform::ScriptedStdConsole console(raw, terminal, chunk);
  series::StdinReader reader(console);
  std::size_t at = 0;
  for (;;) {
    const reference_decimal::Read want = reference_decimal::read_number(text, at);
    float value = 0.0f;
    const series::FloatRead b = series::read_float(reader, value);
    if (b != want.result) disagree("result", raw, at);
    if (b == series::FloatRead::number && !same_value(value, want.value)) disagree("value", raw, at);
    if (b == series::FloatRead::end_of_input) return;
    at = want.next;
    if (discard) {
      series::discard_pending_input(reader);
      at = after_line(text, at);
    } else {
      // What the read left pending must be the reference's next character.
      const int c = reader.get();
      const int expected = at < text.size() ? static_cast<unsigned char>(text[at]) : -1;
      if (c != expected) disagree("pending character", raw, at);
      if (c < 0) return;
      ++at;
    }
  }
}

// The dialogue with harmsum's bound, against the same loop on the reference.
void check_dialogue(const std::string& raw, bool terminal, std::size_t chunk) {
  const std::string text = reference_decimal::input_model(raw);
  bool want_accepted = false;
  float want_eps = 2.0f;
  int want_prompts = 0;
  for (std::size_t at = 0;;) {
    ++want_prompts;
    const reference_decimal::Read r = reference_decimal::read_number(text, at);
    if (r.result == series::FloatRead::end_of_input) break;
    at = after_line(text, r.next);
    // The reference's own value for no number, not the program's: above 1,
    // so never accepted.
    const float eps = r.result == series::FloatRead::number ? r.value : 2.0f;
    if (eps <= 1.0f && eps >= 0.0f) {
      want_accepted = true;
      want_eps = eps;
      break;
    }
  }

  platform::ScriptedStdConsole console(raw, terminal, chunk);
  series::StdinReader reader(console);
  bool accepted = false;
  float eps = series::no_accuracy;
  try {
    eps = series::read_accuracy(console, reader, 0.0f);
    accepted = true;
  } catch (const platform::ProgramExit& e) {
    if (e.status != 1) disagree("exit status", raw, 0);
  }
  if (accepted != want_accepted) disagree("dialogue outcome", raw, 0);
  if (accepted && !same_value(eps, want_eps)) disagree("accepted accuracy", raw, 0);
  std::string prompts;
  for (int i = 0; i < want_prompts; ++i) prompts += "Podaj dokladnosc: ";
  if (console.output != prompts) disagree("prompts written", raw, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  const std::string raw(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool terminal = (mode & 0x80) != 0;
  const std::size_t chunk = terminal ? 4096 : 1 + (mode & 0x3F);
  check_reads(raw, terminal, chunk, (mode & 0x40) != 0);
  check_dialogue(raw, terminal, chunk);
  return 0;
}

// What the series programs' tests share: the prompt, the ways standard input
// can arrive, a program answering one accuracy on a terminal, and how much
// instrumented builds scale their big loops down.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

#include "platform/core/key.hpp"
#include "platform/core/scripted.hpp"
#include "platform/core/std_console.hpp"
#include "tests/instrumented.hpp"

namespace series_test {

// Instrumented, random and exhaustive loops run a tenth as long.
inline constexpr int scale = tests::slow ? 10 : 1;

inline const std::string prompt = "Podaj dokladnosc: ";

inline std::string prompts(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += prompt;
  return s;
}

// How standard input arrives: from a terminal a line per read, from a pipe
// in pieces of at most `chunk` bytes.
struct Source {
  const char* name;
  bool terminal;
  std::size_t chunk;
};

// A row of a series program's table: the accuracy typed, the passes of its
// loop, `i` at the end and the line written.
struct SeriesCase {
  const char* typed;
  std::int64_t passes;
  float i;
  const char* line;
};

inline void PrintTo(const SeriesCase& c, std::ostream* os) { *os << c.typed; }

// Runs `program` on a terminal where `typed` is answered and `key` pressed
// at the final wait: the screen cleared, one prompt, one line read, the
// result line and one key wait, in that order; status 0 and no message.
inline void expect_one_answer_on_terminal(void (*program)(platform::StdConsole&), const std::string& typed,
                                          platform::Key key, const std::string& line) {
  platform::ScriptedStdConsole console(typed + "\n", /*terminal=*/true);
  console.press(key);
  EXPECT_EQ(platform::run_scripted<platform::StdConsole>(program, console), 0);
  EXPECT_EQ(console.transcript, "[clear]" + prompt + "[read]" + line + "[key]");
  EXPECT_EQ(console.errors, "");
}

}  // namespace series_test

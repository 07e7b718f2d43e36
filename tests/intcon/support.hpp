// Helpers shared by the integer programs' tests: ending a run that the
// console may end, the screen model read as lines, and the two write paths
// a program's output can take.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/core/exit.hpp"
#include "platform/core/scripted.hpp"
#include "platform/core/text_screen.hpp"

namespace intcon_test {

// Runs `steps`; the exit status if the console ended the program, else -1.
inline int exit_status(const std::function<void()>& steps) {
  try {
    steps();
  } catch (const platform::ProgramExit& e) {
    return e.status;
  }
  return -1;
}

// Every line of the screen model, top to bottom, trailing blanks removed.
inline std::vector<std::string> screen_lines(const platform::ScriptedPcConsole& c) {
  std::vector<std::string> lines;
  for (int y = 0; y < platform::TextScreen::lines; ++y) lines.push_back(c.model.text(y));
  return lines;
}

using Log = platform::ScriptedPcConsole::Log;

// Both write paths: every byte logged (so written the slow way), and the path
// the shipped consoles take with no log watching. A program's output must not
// depend on which.
inline constexpr Log both_logs[] = {Log::bytes, Log::none};

inline const char* log_name(Log log) { return log == Log::bytes ? "with a byte log" : "without a byte log"; }

using Script = std::function<void(platform::ScriptedPcConsole&)>;
using Check = std::function<void(const platform::ScriptedPcConsole&, int status)>;

// Runs `program` on the byte stream with the keys `script` gives, on both
// write paths; `check` looks at each finished run and its exit status.
inline void stream_both_ways(void (*program)(platform::PcConsole&), const Script& script, const Check& check) {
  for (const Log log : both_logs) {
    SCOPED_TRACE(log_name(log));
    platform::ScriptedPcConsole console(platform::ScriptedPcConsole::Output::stream, log);
    script(console);
    const int status = platform::run_scripted<platform::PcConsole>(program, console);
    check(console, status);
  }
}

// The same with the keys of `typed`.
inline void stream_both_ways(void (*program)(platform::PcConsole&), const std::string& typed, const Check& check) {
  stream_both_ways(
      program, [&typed](platform::ScriptedPcConsole& c) { c.type(typed); }, check);
}

// What the screen shows at one moment: its lines and the cursor.
struct Shown {
  std::vector<std::string> lines;
  int cursor_x, cursor_y;
  bool operator==(const Shown&) const = default;
};

inline void PrintTo(const Shown& s, std::ostream* os) {
  *os << "cursor " << s.cursor_x << ',' << s.cursor_y << ':';
  for (const std::string& line : s.lines) *os << "\n  |" << line;
}

// A program's run on the screen: its exit status, and what the screen showed
// at each key read and at the end.
struct ScreenRun {
  int status;
  std::vector<Shown> shown;
  bool operator==(const ScreenRun&) const = default;
};

inline ScreenRun run_on_screen(void (*program)(platform::PcConsole&), Log log, const Script& script) {
  platform::ScriptedPcConsole console(platform::ScriptedPcConsole::Output::screen, log);
  script(console);
  ScreenRun run{};
  console.on_key_read = [&run](platform::ScriptedPcConsole& c) {
    run.shown.push_back({screen_lines(c), c.model.cursor_x, c.model.cursor_y});
  };
  run.status = platform::run_scripted<platform::PcConsole>(program, console);
  run.shown.push_back({screen_lines(console), console.model.cursor_x, console.model.cursor_y});
  return run;
}

// The shipped write path shows the user, at every key read and at the end,
// what the logged one shows (which the tests check in detail).
inline void expect_same_screens_without_log(void (*program)(platform::PcConsole&), const Script& script) {
  EXPECT_EQ(run_on_screen(program, Log::none, script), run_on_screen(program, Log::bytes, script));
}

}  // namespace intcon_test

namespace intcon_test {

// Runs `program` on `typed` twice, as the tests see it (every byte logged,
// each taken the slow way) and as it ships (no byte log: gathered, copied
// and written in blocks), into the stream and on the screen, and says where
// the two differ: "" when the bytes, the screen and the status are the same.
inline std::string shipped_path_difference(void (*program)(platform::PcConsole&), const std::string& typed) {
  using platform::ScriptedPcConsole;
  for (auto output : {ScriptedPcConsole::Output::stream, ScriptedPcConsole::Output::screen}) {
    ScriptedPcConsole logged(output), shipped(output, ScriptedPcConsole::Log::none);
    logged.type(typed);
    shipped.type(typed);
    const int logged_status = platform::run_scripted<platform::PcConsole>(program, logged);
    const int shipped_status = platform::run_scripted<platform::PcConsole>(program, shipped);
    const char* where = output == ScriptedPcConsole::Output::stream ? "stream: " : "screen: ";
    if (logged_status != shipped_status) return std::string(where) + "status";
    if (shipped.stream != logged.stream) return std::string(where) + "bytes";
    if (screen_lines(shipped) != screen_lines(logged) || shipped.model.cursor_x != logged.model.cursor_x ||
        shipped.model.cursor_y != logged.model.cursor_y || shipped.model.scroll_count() != logged.model.scroll_count())
      return std::string(where) + "screen";
  }
  return "";
}

}  // namespace intcon_test

// Helpers shared by the integer programs' tests: ending a run that the
// console may end, and the screen model read as lines.
#pragma once

#include <functional>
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

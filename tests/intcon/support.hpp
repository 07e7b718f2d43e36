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

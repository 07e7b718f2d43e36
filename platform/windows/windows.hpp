// The consoles on the Windows console (or on pipes and files).
#pragma once

#include <memory>
#include <string_view>

#include "platform/core/pc_console.hpp"
#include "platform/core/std_console.hpp"

namespace platform {

// The integer programs' console on this process's standard handles. A
// console on standard output (or, with it redirected, a console on standard
// input) shows the screen model as cells; otherwise the screen is a byte
// stream. A console on standard input gives its key events as PC keys;
// otherwise its bytes are the keys. `program` names the program in the
// messages it writes on standard error.
std::unique_ptr<PcConsole> open_windows_pc_console(std::string_view program);

// The series programs' console on this process's standard handles.
std::unique_ptr<StdConsole> open_windows_std_console(std::string_view program);

}  // namespace platform

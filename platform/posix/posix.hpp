// The consoles on a POSIX terminal (or on pipes and files).
#pragma once

#include <memory>
#include <string_view>

#include "platform/core/pc_console.hpp"
#include "platform/core/std_console.hpp"

namespace platform {

// The integer programs' console on this process's standard input and output.
// A terminal on standard output shows the screen model; otherwise the screen
// is a byte stream. A terminal on standard input gives decoded key presses in
// raw mode; otherwise its bytes are the keys. `program` names the program in
// the messages it writes on standard error.
std::unique_ptr<PcConsole> open_posix_pc_console(std::string_view program);

// The series programs' console on this process's standard input and output.
std::unique_ptr<StdConsole> open_posix_std_console(std::string_view program);

}  // namespace platform

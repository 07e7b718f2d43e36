// The series programs' console on a host: standard input and output as they
// are (a terminal in its normal line mode, a file or a pipe), the screen
// cleared on the controlling terminal, and one raw key read.
#pragma once

#include <memory>
#include <string_view>

#include "platform/core/host.hpp"
#include "platform/core/std_console.hpp"

namespace platform {

// The console on `host`, which it keeps to the end. `program` names the
// program in the messages it writes on standard error.
std::unique_ptr<StdConsole> open_terminal_std_console(std::unique_ptr<Host> host, std::string_view program);

}  // namespace platform

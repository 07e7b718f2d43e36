// The consoles on a POSIX terminal (or on pipes and files).
#pragma once

#include <csignal>
#include <memory>
#include <string_view>

#include "platform/pc_console.hpp"
#include "platform/std_console.hpp"

namespace platform {

// The integer programs' console on this process's standard input and output.
// A terminal on standard output shows the screen model; otherwise the screen
// is a byte stream. A terminal on standard input gives decoded key presses in
// raw mode; otherwise its bytes are the keys. `program` names the program in
// the messages it writes on standard error.
std::unique_ptr<PcConsole> open_posix_pc_console(std::string_view program);

// The series programs' console on this process's standard input and output.
std::unique_ptr<StdConsole> open_posix_std_console(std::string_view program);

// Whether SIGPIPE is ignored, asked before a console's handlers change it:
// a program started so (by a parent that wants write errors instead) takes a
// reader that has gone as a write error, and ends at once.
inline bool sigpipe_ignored() {
  struct sigaction old {};
  return sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}

}  // namespace platform

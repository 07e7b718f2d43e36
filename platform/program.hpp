// The command line shared by all four programs: --help, --version, and a usage
// message for anything else. With no arguments the program runs on the real
// console.
#pragma once

#include "platform/pc_console.hpp"
#include "platform/std_console.hpp"

namespace platform {

struct ProgramInfo {
  const char* name;  // as invoked, e.g. "pisum"
  const char* help;  // what --help prints after the usage line: a few lines, each ending in '\n'
};

int program_main(int argc, char** argv, const ProgramInfo& info, void (*program)(StdConsole&));
int program_main(int argc, char** argv, const ProgramInfo& info, void (*program)(PcConsole&));

}  // namespace platform

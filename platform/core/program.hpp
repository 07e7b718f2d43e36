// The command line shared by all four programs: --help, --version, -- to end
// the options, and a usage message for anything else. With no arguments the program runs on the real
// console. Each console has an entry of its own, in a library of its own, so
// a program links only the console it runs on.
#pragma once

#include <memory>
#include <string_view>

#include "platform/core/pc_console.hpp"
#include "platform/core/std_console.hpp"

namespace platform {

struct ProgramInfo {
  const char* name;  // as invoked, e.g. "pisum"
  const char* help;  // what --help prints after the usage line: a few lines, each ending in '\n'
};

// Answers --help, --version and wrong arguments; returns the exit status, or
// -1 when there are no arguments and the program is to run.
int handle_arguments(int argc, char** argv, const ProgramInfo& info);

// The series programs' entry (library platform_std_console).
int program_main(int argc, char** argv, const ProgramInfo& info, void (*program)(StdConsole&));
// The integer programs' entry (library platform_pc_console).
int program_main(int argc, char** argv, const ProgramInfo& info, void (*program)(PcConsole&));

// What both entries are on every host: the command line, then the program on
// the console `open` makes for it, then the console's end.
template <class Console>
int run_program(int argc, char** argv, const ProgramInfo& info, void (*program)(Console&),
                std::unique_ptr<Console> (*open)(std::string_view program)) {
  if (int status = handle_arguments(argc, argv, info); status >= 0) return status;
  std::unique_ptr<Console> console = open(info.name);
  program(*console);
  console->exit(0);
  return 0;  // not reached
}

}  // namespace platform

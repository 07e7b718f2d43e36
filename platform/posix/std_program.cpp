// The series programs' console on POSIX, and their start on it.
#include "platform/core/program.hpp"
#include "platform/core/terminal_std_console.hpp"
#include "platform/posix/posix.hpp"
#include "platform/posix/posix_host.hpp"

namespace platform {

std::unique_ptr<StdConsole> open_posix_std_console(std::string_view program) {
  return open_terminal_std_console(std::make_unique<PosixHost>(), program);
}

int program_main(int argc, char** argv, const ProgramInfo& info, void (*program)(StdConsole&, SumsFile*)) {
  return run_series_program(argc, argv, info, program, open_posix_std_console, open_stdio_sums_file);
}

}  // namespace platform

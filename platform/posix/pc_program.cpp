// The integer programs' console on POSIX, and their start on it.
#include "platform/core/program.hpp"
#include "platform/core/terminal_pc_console.hpp"
#include "platform/posix/posix.hpp"
#include "platform/posix/posix_host.hpp"

namespace platform {

std::unique_ptr<PcConsole> open_posix_pc_console(std::string_view program) {
  return open_terminal_pc_console(std::make_unique<PosixHost>(), program);
}

int program_main(int argc, char** argv, const ProgramInfo& info, void (*program)(PcConsole&)) {
  return run_program(argc, argv, info, program, open_posix_pc_console);
}

}  // namespace platform

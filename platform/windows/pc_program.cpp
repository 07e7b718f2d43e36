// The integer programs' start on their real console.
#include "platform/core/program.hpp"
#include "platform/windows/windows.hpp"
#include "platform/windows/windows_host.hpp"

namespace platform {

int program_main(int argc, char** argv, const ProgramInfo& info, void (*program)(PcConsole&)) {
  windows::set_binary_streams();
  return run_program(argc, argv, info, program, open_windows_pc_console);
}

}  // namespace platform

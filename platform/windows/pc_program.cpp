// The integer programs' start on their real console.
#include "platform/core/program.hpp"
#include "platform/windows/windows.hpp"
#include "platform/windows/windows_host.hpp"

namespace platform {

int program_main(int argc, char** argv, const ProgramInfo& info, void (*program)(PcConsole&)) {
  windows::set_binary_streams();
  if (int status = handle_arguments(argc, argv, info); status >= 0) return status;
  auto console = open_windows_pc_console(info.name);
  program(*console);
  console->exit(0);
  return 0;  // not reached
}

}  // namespace platform

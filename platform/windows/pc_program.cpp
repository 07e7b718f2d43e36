// The integer programs' console on Windows, and their start on it.
#include <memory>
#include <string>

#include "platform/core/program.hpp"
#include "platform/core/terminal_pc_console.hpp"
#include "platform/windows/windows_host.hpp"

namespace platform {

namespace {
std::unique_ptr<PcConsole> open_console(std::string_view program) {
  return open_terminal_pc_console(std::make_unique<WindowsHost>(), program);
}
}  // namespace

int program_main(int argc, char** argv, const ProgramInfo& info, void (*program)(PcConsole&)) {
  windows::set_binary_streams();
  // --help names the manual the ZIP holds.
  const std::string manual = windows::manual_in_zip(info.name);
  ProgramInfo with_manual = info;
  with_manual.manual = manual.c_str();
  return run_program(argc, argv, with_manual, program, open_console);
}

}  // namespace platform

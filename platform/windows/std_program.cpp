// The series programs' console on Windows, and their start on it.
#include <memory>
#include <string>

#include "platform/core/program.hpp"
#include "platform/core/terminal_std_console.hpp"
#include "platform/windows/windows_host.hpp"
#include "platform/windows/x87.hpp"

namespace platform {

namespace {
std::unique_ptr<StdConsole> open_console(std::string_view program) {
  return open_terminal_std_console(std::make_unique<WindowsHost>(), program);
}
}  // namespace

int program_main(int argc, char** argv, const ProgramInfo& info, void (*program)(StdConsole&, SumsFile*)) {
  windows::set_binary_streams();
  // The hardware extended arithmetic rounds to 64 bits, whatever the start left.
  windows::set_x87_extended_precision();
  // --help names the manual the ZIP holds.
  const std::string manual = windows::manual_in_zip(info.name);
  ProgramInfo with_manual = info;
  with_manual.manual = manual.c_str();
  return run_series_program(argc, argv, with_manual, program, open_console, open_stdio_sums_file);
}

}  // namespace platform

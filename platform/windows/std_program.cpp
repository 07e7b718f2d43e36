// The series programs' start on their real console.
#include "platform/core/program.hpp"
#include "platform/windows/windows.hpp"
#include "platform/windows/windows_host.hpp"
#include "platform/windows/x87.hpp"

namespace platform {

int program_main(int argc, char** argv, const ProgramInfo& info, void (*program)(StdConsole&)) {
  windows::set_binary_streams();
  // The hardware extended arithmetic rounds to 64 bits, whatever the start left.
  windows::set_x87_extended_precision();
  return run_program(argc, argv, info, program, open_windows_std_console);
}

}  // namespace platform

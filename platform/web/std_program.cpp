// The series programs' console in the page, and their start on it.
#include "platform/core/program.hpp"
#include "platform/core/terminal_std_console.hpp"
#include "platform/web/web_host.hpp"

namespace platform {

namespace {
std::unique_ptr<StdConsole> open_web_std_console(std::string_view program) {
  return open_terminal_std_console(std::make_unique<WebHost>(), program);
}
}  // namespace

int program_main(int argc, char** argv, const ProgramInfo& info, void (*program)(StdConsole&)) {
  return run_program(argc, argv, info, program, open_web_std_console);
}

}  // namespace platform

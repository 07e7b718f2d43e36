// The integer programs' console in the page, and their start on it.
#include "platform/core/program.hpp"
#include "platform/core/terminal_pc_console.hpp"
#include "platform/web/web_host.hpp"

namespace platform {

namespace {
std::unique_ptr<PcConsole> open_web_pc_console(std::string_view program) {
  return open_terminal_pc_console(std::make_unique<WebHost>(), program);
}
}  // namespace

int program_main(int argc, char** argv, const ProgramInfo& info, void (*program)(PcConsole&)) {
  return run_program(argc, argv, info, program, open_web_pc_console);
}

}  // namespace platform

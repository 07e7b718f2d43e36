// The series programs' start in the page.
#include "platform/core/program.hpp"
#include "platform/web/web.hpp"

namespace platform {

int program_main(int argc, char** argv, const ProgramInfo& info, void (*program)(StdConsole&)) {
  if (int status = handle_arguments(argc, argv, info); status >= 0) return status;
  auto console = open_web_std_console();
  program(*console);
  console->exit(0);
  return 0;  // not reached
}

}  // namespace platform

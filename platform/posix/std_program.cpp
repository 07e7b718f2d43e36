// The series programs' start on their real console.
#include "platform/core/program.hpp"
#include "platform/posix/posix.hpp"

namespace platform {

int program_main(int argc, char** argv, const ProgramInfo& info, void (*program)(StdConsole&)) {
  if (int status = handle_arguments(argc, argv, info); status >= 0) return status;
  auto console = open_posix_std_console(info.name);
  program(*console);
  console->exit(0);
  return 0;  // not reached
}

}  // namespace platform

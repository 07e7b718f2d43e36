#include "platform/program.hpp"

#include <cstdio>
#include <cstring>

#include "platform/posix.hpp"

namespace platform {

namespace {

// Returns -1 to go on and run the program, otherwise the exit status.
int handle_arguments(int argc, char** argv, const ProgramInfo& info) {
  if (argc <= 1) return -1;
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::printf("Usage: %s\n%s", info.name, info.help);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s %s\n", info.name, PROJECT_VERSION_STRING);
    return 0;
  }
  std::fprintf(stderr, "Usage: %s (takes no arguments; try --help)\n", info.name);
  return 2;
}

}  // namespace

int program_main(int argc, char** argv, const ProgramInfo& info, void (*program)(StdConsole&)) {
  if (int status = handle_arguments(argc, argv, info); status >= 0) return status;
  auto console = open_posix_std_console();
  program(*console);
  console->exit(0);
  return 0;  // not reached
}

int program_main(int argc, char** argv, const ProgramInfo& info, void (*program)(PcConsole&)) {
  if (int status = handle_arguments(argc, argv, info); status >= 0) return status;
  auto console = open_posix_pc_console();
  program(*console);
  console->exit(0);
  return 0;  // not reached
}

}  // namespace platform

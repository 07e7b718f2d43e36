// The command line shared by the four programs, and the start of each on its
// real console.
#include "platform/program.hpp"

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/posix.hpp"

namespace platform {

namespace {

// Returns -1 to go on and run the program, otherwise the exit status.
int handle_arguments(int argc, char** argv, const ProgramInfo& info) {
  if (argc <= 1) return -1;
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::printf("Usage: %s\n%s\nOptions: --help, --version. Manual: man %s\n", info.name, info.help, info.name);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s %s\n", info.name, PROJECT_VERSION_STRING);
    return 0;
  }
  std::fprintf(stderr, "Usage: %s (takes no arguments; try --help)\n", info.name);
  return 2;
}

// The arguments, then the program on the console `open` gives, then its end.
template <class Console>
int run(int argc, char** argv, const ProgramInfo& info, void (*program)(Console&),
        std::unique_ptr<Console> (*open)()) {
  if (int status = handle_arguments(argc, argv, info); status >= 0) return status;
  auto console = open();
  program(*console);
  console->exit(0);
  return 0;  // not reached
}

}  // namespace

int program_main(int argc, char** argv, const ProgramInfo& info, void (*program)(StdConsole&)) {
  return run(argc, argv, info, program, open_posix_std_console);
}

int program_main(int argc, char** argv, const ProgramInfo& info, void (*program)(PcConsole&)) {
  return run(argc, argv, info, program, open_posix_pc_console);
}

}  // namespace platform

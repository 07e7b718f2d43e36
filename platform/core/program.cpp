// The command line shared by the four programs.
#include "platform/core/program.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/core/program_end.hpp"

namespace platform {

namespace {

// Standard output once more before the status is given: a text that could
// not be written is an error, not a success.
int checked_status(const ProgramInfo& info, int status) {
  const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
  const ProgramEnd end = checked_end(info.name, status, written ? nullptr : std::strerror(errno));
  // Nothing more can be done if standard error fails too; the status tells.
  if (!end.message.empty()) static_cast<void>(std::fprintf(stderr, "%s\n", end.message.c_str()));
  return end.status;
}

}  // namespace

int handle_arguments(int argc, char** argv, const ProgramInfo& info) {
  if (argc <= 1) return -1;
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::printf("Usage: %s\n%s\nOptions: --help, --version. Manual: man %s\n", info.name, info.help, info.name);
    return checked_status(info, 0);
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s %s\n", info.name, PROJECT_VERSION_STRING);
    return checked_status(info, 0);
  }
  static_cast<void>(std::fprintf(stderr, "Usage: %s (takes no arguments; try --help)\n", info.name));
  return 2;
}

}  // namespace platform

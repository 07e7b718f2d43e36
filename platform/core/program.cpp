// The command line shared by the four programs, as GNU tools read theirs.
#include "platform/core/program.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/core/program_end.hpp"

namespace platform {

namespace {

// Each text whole, in one call: no printf, which would be the largest part
// of a program built for the browser.
void write_text(std::FILE* stream, const std::string& text) { static_cast<void>(std::fputs(text.c_str(), stream)); }

// Standard output once more before the status is given: a text that could
// not be written is an error, not a success.
int checked_status(const ProgramInfo& info, int status) {
  const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
  const ProgramEnd end = checked_end(info.name, status, written ? nullptr : std::strerror(errno));
  // Nothing more can be done if standard error fails too; the status tells.
  if (!end.message.empty()) write_text(stderr, end.message + '\n');
  return end.status;
}

// A wrong command line: what is wrong, the argument quoted, then where to
// read more; status 2.
int usage_error(const ProgramInfo& info, const char* before, std::string_view arg, const char* after = "") {
  write_text(stderr, std::string(info.name) + ": " + before + '\'' + std::string(arg) + '\'' + after + "\nTry '" +
                         info.name + " --help' for more information.\n");
  return 2;
}

enum class Option { none, help, version };

// A long option by its name or an unambiguous beginning of it (--h, --vers).
Option long_option(std::string_view name) {
  if (name.empty()) return Option::none;
  if (std::string_view("help").starts_with(name)) return Option::help;
  if (std::string_view("version").starts_with(name)) return Option::version;
  return Option::none;
}

}  // namespace

int handle_arguments(int argc, char** argv, const ProgramInfo& info) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") {
      // The end of the options; what follows would be operands, and there are none.
      if (i + 1 < argc) return usage_error(info, "extra operand ", argv[i + 1]);
      break;
    }
    if (arg.starts_with("--")) {
      const std::string_view name = arg.substr(2, arg.find('=') - 2);
      const Option option = long_option(name);
      if (option == Option::none) return usage_error(info, "unrecognized option ", arg);
      if (name.size() + 2 < arg.size()) {
        const std::string_view full = option == Option::help ? "--help" : "--version";
        return usage_error(info, "option ", full, " doesn't allow an argument");
      }
      if (option == Option::help) {
        write_text(stdout, std::string("Usage: ") + info.name + " [OPTION]\n" + info.help +
                               "\n      --help     display this help and exit\n"
                               "      --version  output version information and exit\n\nManual: man " +
                               info.name + '\n');
      } else {
        write_text(stdout, std::string(info.name) +
                               " (consoleseries) " PROJECT_VERSION_STRING
                               "\nCopyright (c) 2026 the consoleseries authors\n"
                               "License MIT: <https://opensource.org/license/mit>.\n"
                               "This is free software: you are free to change and redistribute it.\n"
                               "There is NO WARRANTY, to the extent permitted by law.\n");
      }
      return checked_status(info, 0);
    }
    if (arg.size() > 1 && arg[0] == '-') return usage_error(info, "invalid option -- ", arg.substr(1, 1));
    return usage_error(info, "extra operand ", arg);
  }
  return -1;
}

}  // namespace platform

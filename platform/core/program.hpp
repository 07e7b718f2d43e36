// The command line shared by all four programs: --help, --version, the
// series programs' --sums=FILE, -- to end the options, and a usage message
// for anything else. With no arguments the program runs on the real console. Each console has an entry of its own, in a
// library of its own, so a program links only the console it runs on.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/pc_console.hpp"
#include "platform/core/std_console.hpp"

namespace platform {

struct ProgramInfo {
  const char* name;  // as invoked, e.g. "pisum"
  const char* help;  // what --help prints after the usage line: a few lines, each ending in '\n'
  // Whether the program takes --sums=FILE, the partial sums of its series
  // written to FILE (the series programs do).
  bool sums = false;
  // Where --help says the manual is, when a host's package puts it somewhere
  // of its own; nullptr: the manual page ("man NAME").
  const char* manual = nullptr;
};

// Answers --help, --version and wrong arguments; returns the exit status, or
// -1 when the program is to run. `sums_file` is set to --sums's FILE, and
// stays empty without the option; a program that takes none passes nullptr.
int handle_arguments(int argc, char** argv, const ProgramInfo& info, std::string* sums_file = nullptr);

// The file named by --sums, opened before the program runs, so that a name
// that cannot be written is told before the dialogue.
class SumsFile {
 public:
  virtual ~SumsFile() = default;
  SumsFile() = default;
  SumsFile(const SumsFile&) = delete;
  SumsFile& operator=(const SumsFile&) = delete;

  // Writes the whole text and closes the file; once only.
  virtual void write(std::string_view text) = 0;
  // Why the file could not be written, or nullptr.
  virtual const char* error() const = 0;
};

// The file on the C library's streams, its bytes as they are (no line end
// translation); nullptr and `error` set when it cannot be opened.
std::unique_ptr<SumsFile> open_stdio_sums_file(const std::string& path, std::string& error);

// The series programs' entry (library platform_std_console). `sums` is the
// file of --sums, nullptr without it.
int program_main(int argc, char** argv, const ProgramInfo& info, void (*program)(StdConsole&, SumsFile* sums));
// The integer programs' entry (library platform_pc_console).
int program_main(int argc, char** argv, const ProgramInfo& info, void (*program)(PcConsole&));

// A program's whole main, for a build that holds it alone (its executable)
// or beside others (the page's module for a family of programs).
struct NamedMain {
  std::string_view name;
  int (*main)(int argc, char** argv);
};

// The main of the program in `mains` named by argv[0]'s last path part, as
// a multi-call binary picks one. A name not among them is a usage error
// (status 2), told on standard error with the names there are.
int main_by_name(int argc, char** argv, std::span<const NamedMain> mains);

// "program: path: error" on standard error, status 1.
int sums_file_error(const ProgramInfo& info, const std::string& path, const char* error);

// What both entries are on every host: the command line, then the program on
// the console `open` makes for it, then the console's end.
template <class Console>
int run_program(int argc, char** argv, const ProgramInfo& info, void (*program)(Console&),
                std::unique_ptr<Console> (*open)(std::string_view program)) {
  if (int status = handle_arguments(argc, argv, info); status >= 0) return status;
  std::unique_ptr<Console> console = open(info.name);
  program(*console);
  console->exit(0);
  return 0;  // not reached
}

// The same for a series program, with --sums's file opened by `open_sums`
// first; a file that cannot be opened or written is an error of the
// program's (status 1), told on standard error.
inline int run_series_program(int argc, char** argv, const ProgramInfo& info,
                              void (*program)(StdConsole&, SumsFile* sums),
                              std::unique_ptr<StdConsole> (*open)(std::string_view program),
                              std::unique_ptr<SumsFile> (*open_sums)(const std::string& path, std::string& error)) {
  std::string path;
  if (int status = handle_arguments(argc, argv, info, &path); status >= 0) return status;
  std::unique_ptr<SumsFile> sums;
  if (!path.empty()) {
    std::string error;
    sums = open_sums(path, error);
    if (!sums) return sums_file_error(info, path, error.c_str());
  }
  std::unique_ptr<StdConsole> console = open(info.name);
  program(*console, sums.get());
  if (const char* error = sums ? sums->error() : nullptr) {
    console->report_error(path + ": " + error);
    console->exit(1);
  }
  console->exit(0);
  return 0;  // not reached
}

}  // namespace platform

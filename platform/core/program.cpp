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

enum class Option { none, help, version, sums };

// A long option by its name or an unambiguous beginning of it (--h, --vers);
// --sums only for a program that takes it.
Option long_option(std::string_view name, bool sums) {
  if (name.empty()) return Option::none;
  if (std::string_view("help").starts_with(name)) return Option::help;
  if (std::string_view("version").starts_with(name)) return Option::version;
  if (sums && std::string_view("sums").starts_with(name)) return Option::sums;
  return Option::none;
}

}  // namespace

int sums_file_error(const ProgramInfo& info, const std::string& path, const char* error) {
  write_text(stderr, program_message(info.name, path + ": " + error) + '\n');
  return 1;
}

namespace {

// --sums's file, from --sums=FILE or the next argument, as GNU tools take
// it; or the usage error's status.
int take_sums_file(int argc, char** argv, int& i, const ProgramInfo& info, std::string& sums_file) {
  const std::string_view arg = argv[i];
  std::string_view file;
  if (const std::size_t equals = arg.find('='); equals != std::string_view::npos) {
    file = arg.substr(equals + 1);
  } else if (i + 1 < argc) {
    file = argv[++i];
  } else {
    return usage_error(info, "option ", "--sums", " requires an argument");
  }
  if (file.empty()) return usage_error(info, "option ", "--sums", " requires a file name");
  sums_file = file;
  return -1;
}

void write_help(const ProgramInfo& info, bool takes_sums) {
  // The series programs' options are one column wider, for --sums=FILE.
  write_text(stdout, std::string("Usage: ") + info.name + " [OPTION]\n" + info.help +
                         (takes_sums ? "\n      --sums=FILE  write the partial sums of the series, pass by pass,\n"
                                       "                     to FILE as tab-separated text\n"
                                       "      --help       display this help and exit\n"
                                       "      --version    output version information and exit\n"
                                     : "\n      --help     display this help and exit\n"
                                       "      --version  output version information and exit\n") +
                         "\nManual: " +
                         (info.manual != nullptr ? std::string(info.manual) : "man " + std::string(info.name)) + '\n');
}

void write_version(const ProgramInfo& info) {
  write_text(stdout, std::string(info.name) + " (consoleseries) " PROJECT_VERSION_STRING
                                              "\nCopyright (c) 2026 the consoleseries authors\n"
                                              "License MIT: <https://opensource.org/license/mit>.\n"
                                              "This is free software: you are free to change and redistribute it.\n"
                                              "There is NO WARRANTY, to the extent permitted by law.\n");
}

}  // namespace

int handle_arguments(int argc, char** argv, const ProgramInfo& info, std::string* sums_file) {
  const bool takes_sums = info.sums && sums_file != nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") {
      // The end of the options; what follows would be operands, and there are none.
      if (i + 1 < argc) return usage_error(info, "extra operand ", argv[i + 1]);
      break;
    }
    if (arg.starts_with("--")) {
      const std::size_t equals = arg.find('=');
      const Option option = long_option(arg.substr(2, equals - 2), takes_sums);
      if (option == Option::none) return usage_error(info, "unrecognized option ", arg);
      if (option == Option::sums) {
        if (int status = take_sums_file(argc, argv, i, info, *sums_file); status >= 0) return status;
        continue;
      }
      if (equals != std::string_view::npos) {
        const std::string_view full = option == Option::help ? "--help" : "--version";
        return usage_error(info, "option ", full, " doesn't allow an argument");
      }
      if (option == Option::help) {
        write_help(info, takes_sums);
      } else {
        write_version(info);
      }
      return checked_status(info, 0);
    }
    if (arg.size() > 1 && arg[0] == '-') return usage_error(info, "invalid option -- ", arg.substr(1, 1));
    return usage_error(info, "extra operand ", arg);
  }
  return -1;
}

int main_by_name(int argc, char** argv, std::span<const NamedMain> mains) {
  const std::string_view invoked = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  const std::string_view name = invoked.substr(invoked.find_last_of('/') + 1);
  std::string names;
  for (const NamedMain& program : mains) {
    if (program.name == name) return program.main(argc, argv);
    names += names.empty() ? "" : ", ";
    names += program.name;
  }
  write_text(stderr, program_message(name.empty() ? std::string_view("?") : name,
                                     "not a program of this build (it has " + names + ")") +
                         '\n');
  return 2;
}

namespace {

class StdioSumsFile final : public SumsFile {
 public:
  explicit StdioSumsFile(std::FILE* file) : file_(file) {}
  ~StdioSumsFile() override {
    if (file_ != nullptr) static_cast<void>(std::fclose(file_));
  }
  StdioSumsFile(const StdioSumsFile&) = delete;
  StdioSumsFile& operator=(const StdioSumsFile&) = delete;

  void write(std::string_view text) override {
    if (file_ == nullptr) return;
    const bool written = std::fwrite(text.data(), 1, text.size(), file_) == text.size();
    // A failed write sets errno; a close that fails names its own.
    if (!written) error_ = std::strerror(errno);
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (written && !closed) error_ = std::strerror(errno);
  }
  const char* error() const override { return error_.empty() ? nullptr : error_.c_str(); }

 private:
  std::FILE* file_;
  std::string error_;
};

}  // namespace

std::unique_ptr<SumsFile> open_stdio_sums_file(const std::string& path, std::string& error) {
  // Binary: the same bytes on every system, a line end being one LF.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<StdioSumsFile>(file);
}

}  // namespace platform

// The series programs' console in the page, and their start on it.
#include <utility>

#include "platform/core/program.hpp"
#include "platform/core/terminal_std_console.hpp"
#include "platform/web/page.hpp"
#include "platform/web/web_host.hpp"

namespace platform {

namespace {

std::unique_ptr<StdConsole> open_web_std_console(std::string_view program) {
  return open_terminal_std_console(std::make_unique<WebHost>(), program);
}

// The page has no files: a file the program writes is handed to the page
// under its name, which takes it whole.
class PageSumsFile final : public SumsFile {
 public:
  explicit PageSumsFile(std::string name) : name_(std::move(name)) {}
  void write(std::string_view text) override { web::write_file(name_, text); }
  const char* error() const override { return nullptr; }

 private:
  std::string name_;
};

std::unique_ptr<SumsFile> open_page_sums_file(const std::string& path, std::string& /*error*/) {
  return std::make_unique<PageSumsFile>(path);
}

}  // namespace

int program_main(int argc, char** argv, const ProgramInfo& info, void (*program)(StdConsole&, SumsFile*)) {
  return run_series_program(argc, argv, info, program, open_web_std_console, open_page_sums_file);
}

}  // namespace platform

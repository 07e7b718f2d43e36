// The series programs' console in the page: the widget as a terminal in its
// normal mode. Standard input is the typed line, echoed and edited by the
// host's line discipline, with Ctrl-C and Ctrl-\ ending the program as their
// signals do; standard output and error go to the widget, each LF as CR LF;
// the final key is read raw, Ctrl-C the key 3.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/core/key_decoder.hpp"
#include "platform/web/line_discipline.hpp"
#include "platform/web/web.hpp"
#include "platform/web/web_host.hpp"
#include "platform/web/web_key_reader.hpp"

namespace platform {

namespace {

// As the shell has it for a program the signal ended.
constexpr int interrupt_status = 128 + 2, quit_status = 128 + 3;

class WebStdConsole final : public StdConsole {
 public:
  WebStdConsole() { web::set_signal_keys(true); }

  bool input_is_terminal() override { return true; }

  std::size_t read_input(char* buffer, std::size_t size) override {
    if (size == 0) return 0;
    while (pending_.empty()) {
      if (!edit_line()) return 0;
    }
    const std::size_t n = std::min(size, pending_.size());
    std::memcpy(buffer, pending_.data(), n);
    pending_.erase(0, n);
    return n;
  }

  void write_output(std::string_view text) override { write_text(text); }

  void clear_screen() override {
    web::write_terminal("\x1b[H\x1b[2J");
    column_ = 0;
  }

  KeyRead wait_key(Key& key) override {
    // Raw for the one key: Ctrl-C is a key like any.
    web::set_signal_keys(false);
    KeyDecoder decoder;
    KeyDecoder::Step step;
    static_cast<void>(web::read_key_press(decoder, step));
    // A key press this console has no code for is still a key press.
    key = step.count > 0 ? step.keys[0] : Key{};
    // The rest of a sequence the key began, so none of it is left over.
    while (decoder.mid_sequence()) static_cast<void>(web::read_key_press(decoder, step));
    web::set_signal_keys(true);
    return KeyRead::key;
  }

  // Standard error is the same terminal: the line starts a line of its own.
  void report_error(std::string_view line) override {
    if (column_ > 0) write_text("\n");
    write_text(line);
    write_text("\n");
  }

  [[noreturn]] void exit(int status) override { web::end(status); }

 private:
  // The terminal's output processing: LF as CR LF.
  void write_text(std::string_view text) {
    if (text.empty()) return;
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
      if (c == '\n') out += '\r';
      out += c;
    }
    column_ = web::column_after(out, column_);
    web::write_terminal(out);
  }

  // Takes typed bytes until a line is complete (into pending_) or the input
  // ends (false). A signal key ends the program as its signal would, the
  // terminal echoing it first.
  bool edit_line() {
    std::string echo;
    for (;;) {
      const int byte = web::take_byte();
      if (byte < 0) {
        if (web::wait_input(-1) == web::Wait::signal) end_by_signal();
        continue;
      }
      echo.clear();
      const auto result = discipline_.feed(static_cast<std::uint8_t>(byte), echo, column_);
      web::write_terminal(echo);
      if (result == web::LineDiscipline::Result::end_of_input) return false;
      if (result == web::LineDiscipline::Result::line) {
        pending_ = discipline_.line();
        return true;
      }
    }
  }

  [[noreturn]] void end_by_signal() {
    const bool quit = web::take_signal() == web::Signal::quit;
    web::write_terminal(quit ? "^\\" : "^C");
    web::end(quit ? quit_status : interrupt_status);
  }

  web::LineDiscipline discipline_;
  std::string pending_;  // a line typed and not yet all read
  int column_ = 0;       // the widget's cursor column, for the discipline and standard error
};

}  // namespace

std::unique_ptr<StdConsole> open_web_std_console() { return std::make_unique<WebStdConsole>(); }

}  // namespace platform

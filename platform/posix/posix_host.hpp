// The POSIX host: this process's standard descriptors, its controlling
// terminal (termios, signals, the wake), the locale's codeset and TERM.
#pragma once

#include <string>

#include "platform/core/host.hpp"
#include "platform/posix/standard_streams.hpp"

namespace platform {

class PosixHost final : public Host {
 public:
  // Takes standard output as it was given (see StandardOutput::open) before
  // anything is opened.
  PosixHost();
  ~PosixHost() override;

  bool is_terminal(StandardStream stream) override;
  bool is_pipe(StandardStream stream) override;
  const char* terminal_type() override;
  TerminalCharset terminal_charset() override;
  bool text_is_utf8() override;

  void start(bool break_key) override;
  [[noreturn]] void exit(int status) override;

  bool write_output(const char* bytes, std::size_t count) override;
  const char* output_error() override;
  bool output_reader_gone() override;
  std::int64_t output_file_offset() override;
  void write_error_line(std::string_view line, bool after_text) override;

  bool open_keyboard_terminal() override;
  void write_keyboard_terminal(const char* bytes, std::size_t count) override;
  bool write_controlling_terminal(std::string_view bytes) override;
  void set_leave_sequence(ScreenOn screen, std::string_view bytes, std::string_view on_stop) override;
  TerminalSize window_size(ScreenOn screen) override;
  TerminalChanges take_terminal_changes() override;
  std::chrono::milliseconds now() override;

  bool enter_raw(RawKeys keys) override;
  void restore() override;

  InputRead read_input(std::uint8_t* buffer, std::size_t capacity, int timeout_ms) override;
  void discard_typed_ahead() override;
  void give_back_input(std::size_t count) override;
  void note_unused_input(std::size_t count) override;

 private:
  int screen_fd(ScreenOn screen) const { return screen == ScreenOn::output ? 1 : keyboard_fd_; }
  // The handlers that put things back on every way out, installed before the
  // first thing there is to put back.
  void install_exit_handlers() const;

  StandardOutput output_;
  int keyboard_fd_ = -1;  // the keyboard's terminal, opened for output
  // The locale's codeset, looked up once: the charset and the stream's
  // encoding both ask.
  const std::string& codeset();
  std::string codeset_;
  bool interrupt_ends_ = true;  // the interrupt key is no break key: it ends the program
  bool raw_ = false;
  // Bytes the terminal held when raw mode began, typed in its line mode,
  // still to be read: the line mode turned their CR into LF.
  int typed_in_line_mode_ = 0;
  // Standard input's offset before its first read, where it has one (a
  // file; -1 otherwise), and how much has been read from it since.
  bool input_start_known_ = false;
  long long input_start_ = -1;
  long long input_read_ = 0;
};

}  // namespace platform

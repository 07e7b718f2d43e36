// The Windows host: the process's standard handles in binary (what a failed
// read or write means, named as the POSIX programs name it), the console
// (its modes restored on every way out, its cells, its key events) and the
// break key, under the core's consoles.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/host.hpp"

namespace platform {

class WindowsHost final : public Host {
 public:
  WindowsHost();

  bool is_terminal(StandardStream stream) override;
  bool is_pipe(StandardStream stream) override;
  const char* terminal_type() override { return nullptr; }  // a console of cells: no TERM is asked
  TerminalCharset terminal_charset() override { return TerminalCharset::utf8(); }  // nor its charset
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
  bool write_controlling_terminal(std::string_view) override { return false; }  // see clear_cells
  void set_leave_sequence(ScreenOn, std::string_view, std::string_view) override {}
  TerminalSize window_size(ScreenOn) override { return {}; }
  // Each frame looks at the window's size, and a console program is never suspended.
  TerminalChanges take_terminal_changes() override { return {}; }
  std::chrono::milliseconds now() override;

  bool enter_raw(RawKeys keys) override;
  void restore() override;

  InputRead read_input(std::uint8_t* buffer, std::size_t capacity, int timeout_ms) override;
  void discard_typed_ahead() override;
  void give_back_input(std::size_t count) override;
  void note_unused_input(std::size_t count) override;

  bool draws_cells() override { return true; }
  std::unique_ptr<ScreenSurface> open_cell_surface(ScreenOn screen) override;
  bool clear_cells() override;
  KeyPressRead read_key_event(KeyDecoder::Step& step, const char** error) override;

 private:
  InputRead read_console_line(std::uint8_t* buffer, std::size_t capacity);
  InputRead wait_for_pipe(int timeout_ms);
  InputRead read_failed(DWORD error);

  HANDLE input_ = nullptr;
  bool input_console_ = false;
  bool input_pipe_ = false;
  bool input_file_ = false;
  HANDLE output_ = nullptr;
  bool output_console_ = false;
  int output_errno_ = 0;       // the first failed write's (EBADF: no standard output at start)
  HANDLE keyboard_ = nullptr;  // the console's screen buffer, for a screen while standard output is redirected
  bool interrupt_ends_ = true;
  std::string line_;  // the rest of the console's line input
  // A key event repeated (a key held down): its keys, and how many times more.
  KeyDecoder::Step repeated_;
  unsigned repeats_ = 0;
  // Standard input's offset before its first read, where it is a file (-1
  // until then), and how much has been read from it since.
  long long input_start_ = -1;
  long long input_read_ = 0;
};

}  // namespace platform

namespace platform::windows {

// The C runtime's standard streams in binary (no CR LF for LF, no end at
// byte 26), before anything is written or read through them.
void set_binary_streams();

// Where the ZIP the programs come in holds `program`'s manual, for --help.
std::string manual_in_zip(std::string_view program);

}  // namespace platform::windows

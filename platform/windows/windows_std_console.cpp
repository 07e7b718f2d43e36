// The series programs' console on Windows: standard input and output as they
// are (the console in its own line mode, a file or a pipe), the screen
// cleared on the console, and one key read from the console's key events.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/byte_buffer.hpp"
#include "platform/core/program_end.hpp"
#include "platform/windows/console_keys.hpp"
#include "platform/windows/windows.hpp"
#include "platform/windows/windows_host.hpp"

namespace platform {

namespace {

using windows::is_console;

// Standard output when it is not the console: a buffer of 512 bytes, written
// out when full, before the program blocks on input, and at exit (also from
// std::exit, through atexit).
struct OutputBuffer : ByteBuffer<512> {
  windows::StandardOutput out;

  void flush() {
    if (used > 0) out.write(bytes, used);
    used = 0;
  }
};
OutputBuffer output_buffer;

void flush_at_exit() { output_buffer.flush(); }

constexpr char ctrl_z = 0x1A;

class WindowsStdConsole final : public StdConsole {
 public:
  explicit WindowsStdConsole(std::string_view program) : program_(program) {
    output_buffer.out.open();
    input_ = windows::standard_handle(STD_INPUT_HANDLE);
    input_console_ = is_console(input_);
    output_console_ = is_console(output_buffer.out.handle);
    windows::save_console_modes();
    windows::install_break_handler(/*interrupt_ends=*/true);
    // The console's own line input: echo, editing, Enter.
    if (input_console_ && GetConsoleMode(input_, &line_mode_)) {
      line_mode_ |= ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT;
      SetConsoleMode(input_, line_mode_);
    }
    // Standard output redirected, the keyboard the console: the user still
    // sees the dialogue there, while the redirected output gets its bytes.
    if (output_console_)
      screen_ = output_buffer.out.handle;
    else if (input_console_)
      screen_ = windows::open_console_output();
    static_cast<void>(std::atexit(flush_at_exit));
  }

  bool input_is_terminal() override { return input_console_; }

  std::size_t read_input(char* buffer, std::size_t size) override {
    flush_output();
    if (size == 0) return 0;
    if (!input_console_) {
      int error = 0;
      const long n = windows::read_some(input_, buffer, size, error);
      if (n < 0) fail_reading(error);
      return static_cast<std::size_t>(n);
    }
    if (line_.empty() && !read_console_line()) return 0;
    const std::size_t n = std::min(size, line_.size());
    std::memcpy(buffer, line_.data(), n);
    line_.erase(0, n);
    return n;
  }

  void write_output(std::string_view text) override {
    if (text.empty()) return;
    if (screen_ != nullptr) {
      const std::wstring wide = windows::to_utf16(text);
      DWORD written = 0;
      // Only a view for the user when standard output is redirected.
      const bool shown = WriteConsoleW(screen_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
      mid_line_ = text.back() != '\n';
      if (output_console_) {
        if (!shown && output_buffer.out.error == 0) output_buffer.out.error = windows::errno_of(GetLastError());
        return;
      }
    }
    output_buffer.append(text, [this] { flush_output(); });
  }

  void clear_screen() override {
    HANDLE out = screen_ != nullptr ? screen_ : windows::open_console_output();
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (out == nullptr || !GetConsoleScreenBufferInfo(out, &info)) return;  // no console: nothing to clear
    // Every row of the window, in the colours currently set; the lines above
    // it stay in the buffer, as a terminal's scrollback does.
    const SMALL_RECT w = info.srWindow;
    const DWORD width = static_cast<DWORD>(info.dwSize.X);
    for (SHORT y = w.Top; y <= w.Bottom; ++y) {
      DWORD done = 0;
      FillConsoleOutputCharacterW(out, L' ', width, COORD{0, y}, &done);
      FillConsoleOutputAttribute(out, info.wAttributes, width, COORD{0, y}, &done);
    }
    SetConsoleCursorPosition(out, COORD{0, w.Top});
    mid_line_ = false;
  }

  KeyRead wait_key(Key& key) override {
    flush_output();
    if (!input_console_) return read_one_byte(key);
    // Raw: no line, no echo, Ctrl-C the key 3.
    DWORD mode = 0;
    GetConsoleMode(input_, &mode);
    SetConsoleMode(input_, mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT));
    const KeyRead result = read_console_key(key);
    SetConsoleMode(input_, mode);
    return result;
  }

  void report_error(std::string_view what) override { write_error_line(program_message(program_, what)); }

  [[noreturn]] void exit(int status) override {
    output_buffer.flush();
    windows::restore_console_modes();
    // The result line has no line end; on the console the shell's prompt
    // would land on it, so the console gets one. A file or a pipe gets the
    // program's bytes alone.
    if (mid_line_ && screen_ != nullptr) {
      DWORD written = 0;
      WriteConsoleW(screen_, L"\n", 1, &written, nullptr);
      mid_line_ = false;
    }
    const int error = output_buffer.out.error;
    const ProgramEnd checked = checked_end(program_, status, error != 0 ? windows::error_text(error) : nullptr);
    if (!checked.message.empty()) write_error_line(checked.message);
    std::exit(checked.status);
  }

 private:
  void write_error_line(std::string_view line) {
    output_buffer.flush();
    windows::write_error_line(line, mid_line_);
    mid_line_ = false;
  }

  void flush_output() {
    output_buffer.flush();
    // A reader gone: the write error, at once (Windows has no signal to end by).
    if (output_buffer.out.error == EPIPE) exit(1);
  }

  // One line of the console's line input, as UTF-8 with LF for its CR LF.
  // Ctrl-Z at the start of a line is the console's end of input.
  bool read_console_line() {
    wchar_t wide[512];
    while (true) {
      DWORD got = 0;
      if (!ReadConsoleW(input_, wide, static_cast<DWORD>(std::size(wide)), &got, nullptr)) return false;
      // Nothing, not even Enter: the line was cut off by Ctrl-C, whose
      // handler is ending the program; anything else is read again.
      if (got == 0) {
        Sleep(10);
        continue;
      }
      line_ = windows::to_utf8(wide, got);
      if (line_[0] == ctrl_z) {
        line_.clear();
        return false;
      }
      if (line_.size() >= 2 && line_.compare(line_.size() - 2, 2, "\r\n") == 0) line_.erase(line_.size() - 2, 1);
      mid_line_ = line_.back() != '\n';
      return true;
    }
  }

  // Not the console: one byte is the key.
  KeyRead read_one_byte(Key& key) {
    char byte = 0;
    int error = 0;
    const long n = windows::read_some(input_, &byte, 1, error);
    if (n < 0) fail_reading(error);
    if (n == 0) return KeyRead::ended;
    key = char_key(static_cast<std::uint8_t>(byte));
    return KeyRead::key;
  }

  // The next key press; a press the PC has no code for is a key press too.
  KeyRead read_console_key(Key& key) {
    while (true) {
      INPUT_RECORD record;
      DWORD got = 0;
      if (!ReadConsoleInputW(input_, &record, 1, &got)) return KeyRead::ended;
      if (got == 0 || record.EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& k = record.Event.KeyEvent;
      const windows_keys::KeyEvent event{k.bKeyDown != 0, k.wVirtualKeyCode, static_cast<char16_t>(k.uChar.UnicodeChar),
                                         k.dwControlKeyState};
      const KeyDecoder::Step step = windows_keys::map_key_event(event);
      if (step.count > 0) {
        key = step.keys[0];
        return KeyRead::key;
      }
      const bool modifier = k.wVirtualKeyCode == VK_SHIFT || k.wVirtualKeyCode == VK_CONTROL ||
                            k.wVirtualKeyCode == VK_MENU || k.wVirtualKeyCode == VK_CAPITAL;
      if (event.down && !modifier) {
        key = Key{};
        return KeyRead::key;
      }
    }
  }

  // A read error is no end of input: it is named, and the program ends.
  [[noreturn]] void fail_reading(int error) {
    write_error_line(cannot_read_message(program_, windows::error_text(error)));
    exit(1);
  }

  std::string program_;
  HANDLE input_ = nullptr;
  bool input_console_ = false;
  bool output_console_ = false;
  DWORD line_mode_ = 0;
  HANDLE screen_ = nullptr;  // the console that shows the dialogue
  std::string line_;         // the rest of the console's line
  bool mid_line_ = false;
};

}  // namespace

std::unique_ptr<StdConsole> open_windows_std_console(std::string_view program) {
  return std::make_unique<WindowsStdConsole>(program);
}

}  // namespace platform

// The process's standard handles and console as both Windows consoles take
// them: binary streams, what a failed read or write means (named as the
// POSIX programs name it), the console's modes restored on every way out,
// and the break key.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::windows {

// The C runtime's standard streams in binary (no CR LF for LF, no end at
// byte 26), before anything is written or read through them.
void set_binary_streams();

// A standard handle, or nullptr when the process was started without one.
HANDLE standard_handle(DWORD which);

// Whether `handle` is a console's input or screen buffer.
bool is_console(HANDLE handle);

// The errno value that names a Windows error, and its text as the POSIX
// programs write it, so the messages are the same bytes on both.
int errno_of(DWORD error);
const char* error_text(int errno_value);

// Standard output: the first failed write's error (EBADF when there was no
// standard output at start; EPIPE when the reader has gone); after one, the
// rest is dropped and the console's end reports it.
struct StandardOutput {
  HANDLE handle = nullptr;
  int error = 0;

  void open();
  bool write(const char* bytes, std::size_t count);
};

// Writes all of `bytes` to `handle`; false, with `error` set, when it fails.
bool write_all(HANDLE handle, const char* bytes, std::size_t count, int& error);

// Reads what is there (at least one byte, blocking): the count, 0 at the end
// of the input (a pipe whose writer has gone, no handle at all), -1 with
// `error` set on a read error.
long read_some(HANDLE handle, char* buffer, std::size_t size, int& error);

// Writes `line` and a line end on standard error, on a line of its own when
// standard error is the console and its cursor stands after text.
void write_error_line(std::string_view line, bool after_text);

// ---- The console ----

// Notes the console's modes (input and output) so that every way out puts
// them back: return from main, std::exit, closing the console window, a
// crash. Call once, before changing a mode.
void save_console_modes();
void restore_console_modes();

// Ctrl-C and Ctrl-Break. With `interrupt_ends`, the program ends as a console
// program does by default (after the modes are restored); otherwise they set
// platform::break_flag and signal break_event(), which wakes a key wait.
void install_break_handler(bool interrupt_ends);
HANDLE break_event();
// Takes back a wake-up that has been seen.
void clear_break_event();

// The console's screen buffer for showing the user what standard output,
// redirected, does not: CONOUT$, or nullptr without a console.
HANDLE open_console_output();

// Whether the byte stream's text is UTF-8: as the POSIX programs decide it
// from LC_ALL, LC_CTYPE or LANG where one is set (MSYS2, Cygwin, wine), else
// when the console's output code page is UTF-8 (chcp 65001). Otherwise the
// stream's Polish letters are code page 852 bytes, the console's own on a
// Central European Windows.
bool stream_is_utf8();

// UTF-16 to UTF-8 and back, for the console's wide calls.
std::string to_utf8(const wchar_t* text, std::size_t count);
std::wstring to_utf16(std::string_view text);

}  // namespace platform::windows

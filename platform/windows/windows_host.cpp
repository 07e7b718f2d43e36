#include "platform/windows/windows_host.hpp"

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/break_flag.hpp"
#include "platform/core/codeset.hpp"
#include "platform/core/utf8.hpp"

namespace platform::windows {

void set_binary_streams() {
  // Only the C runtime translates; the handles themselves never do.
  static_cast<void>(_setmode(0, _O_BINARY));
  static_cast<void>(_setmode(1, _O_BINARY));
  static_cast<void>(_setmode(2, _O_BINARY));
}

HANDLE standard_handle(DWORD which) {
  HANDLE h = GetStdHandle(which);
  return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && GetConsoleMode(handle, &mode) != 0;
}

int errno_of(DWORD error) {
  switch (error) {
    case ERROR_NO_DATA:  // the pipe is being closed
    case ERROR_BROKEN_PIPE:
    case ERROR_PIPE_NOT_CONNECTED: return EPIPE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_INVALID_HANDLE: return EBADF;
    case ERROR_ACCESS_DENIED: return EACCES;
    default: return EIO;
  }
}

const char* error_text(int errno_value) {
  switch (errno_value) {
    case EPIPE: return "Broken pipe";
    case ENOSPC: return "No space left on device";
    case EBADF: return "Bad file descriptor";
    case EACCES: return "Permission denied";
    default: return "Input/output error";
  }
}

void StandardOutput::open() {
  handle = standard_handle(STD_OUTPUT_HANDLE);
  // Started without standard output: what the program writes is lost, and
  // the end says so.
  if (handle == nullptr) error = EBADF;
}

bool StandardOutput::write(const char* bytes, std::size_t count) {
  if (error != 0) return false;
  return write_all(handle, bytes, count, error);
}

bool write_all(HANDLE handle, const char* bytes, std::size_t count, int& error) {
  while (count > 0) {
    const DWORD piece = count > 0x10000000 ? 0x10000000 : static_cast<DWORD>(count);
    DWORD written = 0;
    if (!WriteFile(handle, bytes, piece, &written, nullptr)) {
      error = errno_of(GetLastError());
      return false;
    }
    bytes += written;
    count -= written;
  }
  return true;
}

long read_some(HANDLE handle, char* buffer, std::size_t size, int& error) {
  if (handle == nullptr) return 0;
  const DWORD want = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
  DWORD got = 0;
  if (ReadFile(handle, buffer, want, &got, nullptr)) return static_cast<long>(got);
  const DWORD e = GetLastError();
  // The writer of a pipe gone, a handle that is none or cannot be read (what
  // a closed descriptor of a Unix parent becomes under wine): the input has
  // ended.
  if (e == ERROR_BROKEN_PIPE || e == ERROR_HANDLE_EOF || e == ERROR_INVALID_HANDLE || e == ERROR_INVALID_FUNCTION)
    return 0;
  error = errno_of(e);
  return -1;
}

void write_error_line(std::string_view line, bool after_text) {
  HANDLE h = standard_handle(STD_ERROR_HANDLE);
  if (h == nullptr) return;
  std::string text;
  const bool console = is_console(h);
  if (after_text && console) text += '\n';
  text += line;
  text += '\n';
  if (console) {
    const std::wstring wide = to_utf16(text);
    DWORD written = 0;
    static_cast<void>(WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr));
    return;
  }
  int error = 0;
  static_cast<void>(write_all(h, text.data(), text.size(), error));
}

// ---- The console's modes ----

namespace {

struct SavedMode {
  HANDLE handle = nullptr;
  DWORD mode = 0;
  bool saved = false;
};
SavedMode saved_input, saved_output;
std::atomic<bool> interrupt_ends_program{false};
HANDLE wake = nullptr;

LONG WINAPI restore_on_crash(EXCEPTION_POINTERS*) {
  restore_console_modes();
  return EXCEPTION_CONTINUE_SEARCH;
}

BOOL WINAPI on_console_event(DWORD event) {
  if ((event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) && !interrupt_ends_program) {
    // On a thread of its own: the flag for the program, the event for a
    // key wait in progress.
    platform::break_flag = 1;
    if (wake != nullptr) SetEvent(wake);
    return TRUE;
  }
  restore_console_modes();
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    // The interrupt ends the program with the console's own status for it,
    // as the default handler does on Windows (wine's ends with 0, a success).
    ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
  }
  return FALSE;  // the window closed, the session ending: the default ends the program
}

void save(SavedMode& saved, HANDLE handle) {
  DWORD mode = 0;
  if (handle != nullptr && GetConsoleMode(handle, &mode)) saved = SavedMode{handle, mode, true};
}

}  // namespace

void save_console_modes() {
  // CONIN$ and CONOUT$ rather than the standard handles: the console's modes
  // are its own, whichever handle changes them.
  save(saved_input, CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr));
  save(saved_output, open_console_output());
  static_cast<void>(std::atexit(restore_console_modes));
  SetUnhandledExceptionFilter(restore_on_crash);
}

void restore_console_modes() {
  if (saved_input.saved) SetConsoleMode(saved_input.handle, saved_input.mode);
  if (saved_output.saved) SetConsoleMode(saved_output.handle, saved_output.mode);
}

void install_break_handler(bool interrupt_ends) {
  interrupt_ends_program = interrupt_ends;
  if (wake == nullptr) wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

HANDLE break_event() { return wake; }

void clear_break_event() {
  if (wake != nullptr) ResetEvent(wake);
}

HANDLE open_console_output() {
  HANDLE h = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

bool stream_is_utf8() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    // language_TERRITORY.codeset@modifier
    std::string codeset = value;
    if (auto at = codeset.find('@'); at != std::string::npos) codeset.erase(at);
    const auto dot = codeset.find('.');
    return dot != std::string::npos && names_utf8(codeset.substr(dot + 1));
  }
  return GetConsoleOutputCP() == CP_UTF8;
}

std::string to_utf8(const wchar_t* text, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    char32_t c = static_cast<char16_t>(text[i]);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char16_t>(text[++i]) - 0xDC00u);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      continue;  // half a character: none
    }
    append_utf8(c, out);
  }
  return out;
}

std::wstring to_utf16(std::string_view text) {
  std::wstring out;
  Utf8Decoder decoder;
  for (char ch : text) {
    const auto b = static_cast<std::uint8_t>(ch);
    const int c = decoder.pending() && Utf8Decoder::continues(b) ? decoder.next(b) : decoder.start(b);
    if (c == Utf8Decoder::incomplete) continue;
    if (c < 0) {
      out += L'?';
    } else if (c >= 0x10000) {
      out += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<wchar_t>(c);
    }
  }
  return out;
}

}  // namespace platform::windows

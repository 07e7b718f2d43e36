#include "platform/windows/windows_host.hpp"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/break_flag.hpp"
#include "platform/core/codeset.hpp"
#include "platform/core/utf8.hpp"
#include "platform/windows/cell_surface.hpp"
#include "platform/windows/console_keys.hpp"

namespace platform {

namespace windows {

void set_binary_streams() {
  // Only the C runtime translates; the handles themselves never do.
  static_cast<void>(_setmode(0, _O_BINARY));
  static_cast<void>(_setmode(1, _O_BINARY));
  static_cast<void>(_setmode(2, _O_BINARY));
}

std::string manual_in_zip(std::string_view program) {
  // The manual pages as text, in the folder the ZIP unpacks to.
  return "share\\doc\\consoleseries\\" + std::string(program) + ".txt in the folder of the ZIP";
}

}  // namespace windows

namespace {

constexpr DWORD pipe_poll_ms = 10;  // a pipe cannot be waited on beside the break event
constexpr char ctrl_z = 0x1A;

// A standard handle, or nullptr when the process was started without one.
HANDLE standard_handle(DWORD which) {
  HANDLE h = GetStdHandle(which);
  return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

// Whether `handle` is a console's input or screen buffer.
bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && GetConsoleMode(handle, &mode) != 0;
}

// The errno value that names a Windows error, and its text as the POSIX
// programs write it, so the messages are the same bytes on both.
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
    case EISDIR: return "Is a directory";
    default: return "Input/output error";
  }
}

// Writes all of `bytes` to `handle`; false, with `error` set, when it fails.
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

// UTF-16 to UTF-8 and back, for the console's wide calls.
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

// Text on a console's screen buffer, as UTF-8 made wide.
bool write_console(HANDLE console, std::string_view text) {
  const std::wstring wide = to_utf16(text);
  DWORD written = 0;
  return WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) != 0;
}

// The console's screen buffer for showing the user what standard output,
// redirected, does not: CONOUT$, or nullptr without a console.
HANDLE open_console_output() {
  HANDLE h = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

// ---- What every way out puts back ----

struct SavedMode {
  HANDLE handle = nullptr;
  DWORD mode = 0;
  bool saved = false;
};
SavedMode saved_input, saved_output;
std::atomic<bool> interrupt_ends_program{true};
HANDLE wake = nullptr;  // signalled by the break key, for a wait in progress
// Where standard input, a file, is set back to by a way out that cannot ask
// (the interrupt, the window closed, a crash); -1: nowhere.
std::atomic<long long> give_back_offset{-1};

void restore_console_modes() {
  if (saved_input.saved) SetConsoleMode(saved_input.handle, saved_input.mode);
  if (saved_output.saved) SetConsoleMode(saved_output.handle, saved_output.mode);
}

// The modes, and the unused part of a file on standard input for whatever
// reads it next.
void put_back() {
  restore_console_modes();
  const long long offset = give_back_offset;
  if (offset < 0) return;
  LARGE_INTEGER to;
  to.QuadPart = offset;
  SetFilePointerEx(GetStdHandle(STD_INPUT_HANDLE), to, nullptr, FILE_BEGIN);
}

LONG WINAPI put_back_on_crash(EXCEPTION_POINTERS*) {
  put_back();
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
  put_back();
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

void at_exit() { restore_console_modes(); }

// Notes the console's modes (input and output) so that every way out puts
// them back: return from main, std::exit, closing the console window, a
// crash.
void guard_console() {
  static bool guarded = false;
  if (guarded) return;
  guarded = true;
  // CONIN$ and CONOUT$ rather than the standard handles: the console's modes
  // are its own, whichever handle changes them.
  save(saved_input, CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr));
  save(saved_output, open_console_output());
  static_cast<void>(std::atexit(at_exit));
  SetUnhandledExceptionFilter(put_back_on_crash);
}

// Whether the byte stream's text is UTF-8: as the POSIX programs decide it
// from LC_ALL, LC_CTYPE or LANG where one is set (MSYS2, Cygwin, wine), else
// when the console's output code page is UTF-8 (chcp 65001). Otherwise the
// stream's Polish letters are code page 852 bytes, the console's own on a
// Central European Windows.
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

bool is_modifier(std::uint16_t virtual_key) {
  return virtual_key == VK_SHIFT || virtual_key == VK_CONTROL || virtual_key == VK_MENU || virtual_key == VK_CAPITAL;
}

}  // namespace

WindowsHost::WindowsHost()
    : input_(standard_handle(STD_INPUT_HANDLE)),
      input_console_(is_console(input_)),
      output_(standard_handle(STD_OUTPUT_HANDLE)),
      output_console_(is_console(output_)) {
  const DWORD input_type = input_console_ || input_ == nullptr ? FILE_TYPE_UNKNOWN : GetFileType(input_);
  input_pipe_ = input_type == FILE_TYPE_PIPE;
  input_file_ = input_type == FILE_TYPE_DISK;
  // Started without standard output: what the program writes is lost, and
  // the end says so.
  if (output_ == nullptr) output_errno_ = EBADF;
}

bool WindowsHost::is_terminal(StandardStream stream) {
  if (stream == StandardStream::input) return input_console_;
  if (stream == StandardStream::output) return output_console_;
  return is_console(standard_handle(STD_ERROR_HANDLE));
}

bool WindowsHost::is_pipe(StandardStream stream) {
  const HANDLE h = stream == StandardStream::input    ? input_
                   : stream == StandardStream::output ? output_
                                                      : standard_handle(STD_ERROR_HANDLE);
  return h != nullptr && !is_console(h) && GetFileType(h) == FILE_TYPE_PIPE;
}

bool WindowsHost::text_is_utf8() { return stream_is_utf8(); }

void WindowsHost::start(bool break_key) {
  interrupt_ends_ = !break_key;
  interrupt_ends_program = interrupt_ends_;
  if (wake == nullptr) wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(on_console_event, TRUE);
  guard_console();
  // Without the break key, the console's own line input: echo, editing, Enter.
  DWORD mode = 0;
  if (!break_key && input_console_ && GetConsoleMode(input_, &mode))
    SetConsoleMode(input_, mode | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
}

void WindowsHost::exit(int status) { std::exit(status); }

bool WindowsHost::write_output(const char* bytes, std::size_t count) {
  if (output_errno_ != 0) return false;
  if (!output_console_) return write_all(output_, bytes, count, output_errno_);
  if (write_console(output_, std::string_view(bytes, count))) return true;
  output_errno_ = errno_of(GetLastError());
  return false;
}

const char* WindowsHost::output_error() { return output_errno_ != 0 ? error_text(output_errno_) : nullptr; }

// Windows has no signal to end the program when the reader goes: the
// consoles end it where the write error is met.
bool WindowsHost::output_reader_gone() { return output_errno_ == EPIPE; }

std::int64_t WindowsHost::output_file_offset() {
  if (output_errno_ != 0 || output_console_ || output_ == nullptr || GetFileType(output_) != FILE_TYPE_DISK) return -1;
  LARGE_INTEGER at{};
  if (!SetFilePointerEx(output_, LARGE_INTEGER{}, &at, FILE_CURRENT)) return -1;
  return at.QuadPart;
}

void WindowsHost::write_error_line(std::string_view line, bool after_text) {
  HANDLE h = standard_handle(STD_ERROR_HANDLE);
  if (h == nullptr) return;
  std::string text;
  const bool console = is_console(h);
  if (after_text && console) text += '\n';
  text += line;
  text += '\n';
  if (console) {
    static_cast<void>(write_console(h, text));
    return;
  }
  int error = 0;
  static_cast<void>(write_all(h, text.data(), text.size(), error));
}

bool WindowsHost::open_keyboard_terminal() {
  if (input_console_ && keyboard_ == nullptr) keyboard_ = open_console_output();
  return keyboard_ != nullptr;
}

void WindowsHost::write_keyboard_terminal(const char* bytes, std::size_t count) {
  if (keyboard_ != nullptr) static_cast<void>(write_console(keyboard_, std::string_view(bytes, count)));
}

std::chrono::milliseconds WindowsHost::now() { return std::chrono::milliseconds(GetTickCount64()); }

bool WindowsHost::enter_raw(RawKeys keys) {
  DWORD mode = 0;
  if (!input_console_ || !GetConsoleMode(input_, &mode)) return false;
  mode &= ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
  if (keys == RawKeys::break_key) {
    // Ctrl-C stays the console's, which hands it to the break handler;
    // resizes come as events.
    mode |= ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT;
  } else {
    mode &= ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT);  // Ctrl-C the key 3
  }
  return SetConsoleMode(input_, mode) != 0;
}

void WindowsHost::restore() { restore_console_modes(); }

InputRead WindowsHost::read_failed(DWORD error) {
  InputRead read{InputRead::Result::failed};
  // A directory reads as no function at all; it is named as the POSIX
  // programs name it.
  FILE_STANDARD_INFO info{};
  const bool directory = error == ERROR_INVALID_FUNCTION &&
                         GetFileInformationByHandleEx(input_, FileStandardInfo, &info, sizeof info) && info.Directory;
  read.error = error_text(directory ? EISDIR : errno_of(error));
  return read;
}

// One line of the console's line input, as UTF-8 with LF for its CR LF.
// Ctrl-Z at the start of a line is the console's end of input.
InputRead WindowsHost::read_console_line(std::uint8_t* buffer, std::size_t capacity) {
  while (line_.empty()) {
    wchar_t wide[512];
    DWORD got = 0;
    if (!ReadConsoleW(input_, wide, static_cast<DWORD>(std::size(wide)), &got, nullptr))
      return read_failed(GetLastError());
    // Nothing, not even Enter: the line was cut off by Ctrl-C, whose
    // handler is ending the program; anything else is read again.
    if (got == 0) {
      Sleep(10);
      continue;
    }
    line_ = to_utf8(wide, got);
    if (line_.empty()) continue;
    if (line_[0] == ctrl_z) {
      line_.clear();
      return {InputRead::Result::ended};
    }
    if (line_.size() >= 2 && line_.compare(line_.size() - 2, 2, "\r\n") == 0) line_.erase(line_.size() - 2, 1);
  }
  const std::size_t n = std::min(capacity, line_.size());
  std::memcpy(buffer, line_.data(), n);
  line_.erase(0, n);
  return {InputRead::Result::bytes, n};
}

// A pipe with the break key the host's: looked at every few milliseconds,
// so that the break key is heeded while it is empty. Result bytes: there is
// something to read (or the pipe has ended, which the read tells).
InputRead WindowsHost::wait_for_pipe(int timeout_ms) {
  const ULONGLONG start = GetTickCount64();
  while (true) {
    DWORD available = 0;
    if (!PeekNamedPipe(input_, nullptr, 0, nullptr, &available, nullptr) || available > 0)
      return {InputRead::Result::bytes};
    if (timeout_ms >= 0 && GetTickCount64() - start >= static_cast<ULONGLONG>(timeout_ms))
      return {InputRead::Result::timeout};
    if (WaitForSingleObject(wake, pipe_poll_ms) == WAIT_OBJECT_0) {
      ResetEvent(wake);
      return {InputRead::Result::woken};
    }
  }
}

InputRead WindowsHost::read_input(std::uint8_t* buffer, std::size_t capacity, int timeout_ms) {
  if (input_ == nullptr) return {InputRead::Result::ended};
  if (input_console_) return read_console_line(buffer, capacity);
  if (input_file_ && input_start_ < 0) {
    LARGE_INTEGER here;
    if (SetFilePointerEx(input_, LARGE_INTEGER{}, &here, FILE_CURRENT)) input_start_ = here.QuadPart;
    // What this read takes and the program does not use is the next
    // reader's, also if a way out that cannot ask comes before it is counted.
    give_back_offset = input_start_;
  }
  if (input_pipe_ && !interrupt_ends_) {
    const InputRead waited = wait_for_pipe(timeout_ms);
    if (waited.result != InputRead::Result::bytes) return waited;
  }
  const DWORD want = capacity > 0x10000000 ? 0x10000000 : static_cast<DWORD>(capacity);
  DWORD got = 0;
  if (ReadFile(input_, buffer, want, &got, nullptr)) {
    if (got == 0) return {InputRead::Result::ended};
    input_read_ += got;
    return {InputRead::Result::bytes, got};
  }
  const DWORD e = GetLastError();
  // The writer of a pipe gone, a handle that is none (what a closed
  // descriptor of a Unix parent becomes under wine): the input has ended.
  if (e == ERROR_BROKEN_PIPE || e == ERROR_HANDLE_EOF || e == ERROR_INVALID_HANDLE) return {InputRead::Result::ended};
  return read_failed(e);
}

void WindowsHost::discard_typed_ahead() {
  if (input_console_) FlushConsoleInputBuffer(input_);
  repeats_ = 0;
}

void WindowsHost::give_back_input(std::size_t count) {
  if (!input_file_ || input_start_ < 0) return;
  LARGE_INTEGER back;
  back.QuadPart = -static_cast<long long>(count);
  if (count > 0) SetFilePointerEx(input_, back, nullptr, FILE_CURRENT);
  give_back_offset = -1;  // given back: a later way out leaves it there
}

void WindowsHost::note_unused_input(std::size_t count) {
  if (input_file_ && input_start_ >= 0) give_back_offset = input_start_ + input_read_ - static_cast<long long>(count);
}

std::unique_ptr<ScreenSurface> WindowsHost::open_cell_surface(ScreenOn screen) {
  return windows::open_cell_surface(screen == ScreenOn::output ? output_ : keyboard_);
}

bool WindowsHost::clear_cells() {
  HANDLE out = output_console_ ? output_ : keyboard_ != nullptr ? keyboard_ : open_console_output();
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (out == nullptr || !GetConsoleScreenBufferInfo(out, &info)) return false;  // no console: nothing to clear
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
  return true;
}

KeyPressRead WindowsHost::read_key_event(KeyDecoder::Step& step, const char** error) {
  while (true) {
    if (repeats_ > 0) {
      --repeats_;
      step = repeated_;
      return KeyPressRead::key;
    }
    HANDLE handles[2] = {input_, wake};
    const DWORD woke = WaitForMultipleObjects(interrupt_ends_ ? 1 : 2, handles, FALSE, INFINITE);
    if (woke == WAIT_OBJECT_0 + 1) {
      ResetEvent(wake);  // the caller looks at the break flag
      return KeyPressRead::woken;
    }
    INPUT_RECORD record;
    DWORD got = 0;
    if (woke != WAIT_OBJECT_0 || !ReadConsoleInputW(input_, &record, 1, &got)) {
      *error = error_text(errno_of(GetLastError()));
      return KeyPressRead::failed;
    }
    if (got == 0) continue;
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) return KeyPressRead::woken;  // the next frame takes the new size
    if (record.EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& k = record.Event.KeyEvent;
    const windows_keys::KeyEvent event{k.bKeyDown != 0, k.wVirtualKeyCode, static_cast<char16_t>(k.uChar.UnicodeChar),
                                       k.dwControlKeyState};
    step = windows_keys::map_key_event(event);
    if (step.count > 0) {
      repeated_ = step;
      repeats_ = std::max<WORD>(k.wRepeatCount, 1) - 1u;
      return KeyPressRead::key;
    }
    // A press the PC has no code for is a key press too, if no key.
    if (event.down && !is_modifier(event.virtual_key)) {
      step = KeyDecoder::Step{};
      step.ignored = true;
      return KeyPressRead::key;
    }
  }
}

}  // namespace platform

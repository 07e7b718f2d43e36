#include "platform/posix/posix_host.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/posix/descriptors.hpp"
#include "platform/posix/key_reader.hpp"
#include "platform/posix/locale_codeset.hpp"
#include "platform/posix/terminal.hpp"

namespace platform {

PosixHost::PosixHost() { output_.open(); }

PosixHost::~PosixHost() {
  if (keyboard_fd_ >= 0) ::close(keyboard_fd_);
}

bool PosixHost::is_terminal(StandardStream stream) {
  const int fd = stream == StandardStream::input ? 0 : stream == StandardStream::output ? 1 : 2;
  return isatty(fd) == 1;
}

bool PosixHost::is_pipe(StandardStream stream) {
  const int fd = stream == StandardStream::input ? 0 : stream == StandardStream::output ? 1 : 2;
  struct stat st {};
  return fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

const char* PosixHost::terminal_type() { return std::getenv("TERM"); }

const std::string& PosixHost::codeset() {
  if (codeset_.empty()) codeset_ = locale_codeset();
  return codeset_;
}

TerminalCharset PosixHost::terminal_charset() { return charset_for_codeset(codeset()); }

bool PosixHost::text_is_utf8() { return names_utf8(codeset()); }

void PosixHost::start(bool break_key) {
  interrupt_ends_ = !break_key;
  terminal::ignore_broken_pipe();
  if (break_key) terminal::install_break_handler();
}

void PosixHost::install_exit_handlers() const { terminal::install_exit_handlers(interrupt_ends_); }

void PosixHost::exit(int status) { std::exit(status); }

bool PosixHost::write_output(const char* bytes, std::size_t count) { return output_.write(bytes, count); }

const char* PosixHost::output_error() { return output_.error != 0 ? std::strerror(output_.error) : nullptr; }

// Started with SIGPIPE ignored, a reader gone is a write error (EPIPE) that
// ends the program where it is met, instead of the signal.
bool PosixHost::output_reader_gone() { return output_.error == EPIPE; }

std::int64_t PosixHost::output_file_offset() { return output_.file_offset(); }

void PosixHost::write_error_line(std::string_view line, bool after_text) {
  write_standard_error_line(line, after_text);
}

bool PosixHost::open_keyboard_terminal() {
  if (keyboard_fd_ < 0) keyboard_fd_ = open_input_terminal();
  return keyboard_fd_ >= 0;
}

void PosixHost::write_keyboard_terminal(const char* bytes, std::size_t count) {
  if (keyboard_fd_ >= 0) static_cast<void>(terminal::write_output(keyboard_fd_, bytes, count));
}

bool PosixHost::write_controlling_terminal(std::string_view bytes) {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;  // no controlling terminal
  const bool written = write_all(fd, bytes.data(), bytes.size());
  ::close(fd);
  return written;
}

void PosixHost::set_leave_sequence(ScreenOn screen, std::string_view bytes, std::string_view on_stop) {
  install_exit_handlers();
  terminal::set_leave_sequence(screen_fd(screen), bytes, on_stop);
}

TerminalSize PosixHost::window_size(ScreenOn screen) {
  struct winsize ws {};
  if (ioctl(screen_fd(screen), TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) return {ws.ws_col, ws.ws_row};
  return TerminalSize{};  // its defaults: the size taken when the terminal cannot tell
}

TerminalChanges PosixHost::take_terminal_changes() {
  TerminalChanges changes;
  changes.resumed = terminal::take_resume();
  changes.repaint = terminal::take_repaint_request();
  return changes;
}

std::chrono::milliseconds PosixHost::now() {
  // A monotonic clock, cheap to read: coarse where there is one.
  struct timespec ts;
#ifdef CLOCK_MONOTONIC_COARSE
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
#else
  clock_gettime(CLOCK_MONOTONIC, &ts);
#endif
  return std::chrono::milliseconds(static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000);
}

bool PosixHost::enter_raw(RawKeys keys) {
  install_exit_handlers();
  raw_ = terminal::enter_raw(0, keys == RawKeys::break_key ? terminal::Signals::keep : terminal::Signals::off);
  // Counted right after the switch, which makes the line mode's partial line
  // readable too; a key typed in between is raw already, and of those only
  // a Ctrl-J would be taken for Enter.
  int queued = 0;
  typed_in_line_mode_ = raw_ && ioctl(0, FIONREAD, &queued) == 0 && queued > 0 ? queued : 0;
  return raw_;
}

void PosixHost::restore() {
  terminal::restore();
  raw_ = false;
  typed_in_line_mode_ = 0;
}

InputRead PosixHost::read_input(std::uint8_t* buffer, std::size_t capacity, int timeout_ms) {
  if (!raw_ && !input_start_known_) {
    input_start_known_ = true;
    input_start_ = lseek(0, 0, SEEK_CUR);  // fails on a pipe or a terminal
    if (input_start_ >= 0) {
      // What this read takes and the program does not use is the next
      // reader's, also if a signal ends the program before it is counted.
      install_exit_handlers();
      terminal::set_input_give_back(static_cast<off_t>(input_start_));
    }
  }
  const InputRead read = read_descriptor(0, terminal::wakes(), raw_, buffer, capacity, timeout_ms);
  if (read.result == InputRead::Result::bytes && !raw_) input_read_ += static_cast<long long>(read.count);
  if (read.result == InputRead::Result::bytes && raw_) {
    // The line mode's Enter (ICRNL) made back into the Enter key.
    for (std::size_t i = 0; i < read.count && typed_in_line_mode_ > 0; ++i, --typed_in_line_mode_)
      if (buffer[i] == '\n') buffer[i] = '\r';
  }
  return read;
}

void PosixHost::discard_typed_ahead() {
  tcflush(0, TCIFLUSH);
  typed_in_line_mode_ = 0;
}

void PosixHost::give_back_input(std::size_t count) {
  // Fails, changing nothing, on a pipe or a terminal.
  if (!raw_ && count > 0) static_cast<void>(lseek(0, -static_cast<off_t>(count), SEEK_CUR));
}

void PosixHost::note_unused_input(std::size_t count) {
  // Just after the last byte used, wherever the next read takes the offset.
  if (!raw_ && input_start_ >= 0)
    terminal::set_input_give_back(static_cast<off_t>(input_start_ + input_read_ - static_cast<long long>(count)));
}

}  // namespace platform

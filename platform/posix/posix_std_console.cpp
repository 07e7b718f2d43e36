// The series programs' console on a POSIX system: standard input and output
// as they are (a terminal in its normal line mode, a file or a pipe), the
// screen cleared on the controlling terminal, and one raw key read.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/key_decoder.hpp"
#include "platform/core/terminal_type.hpp"
#include "platform/posix/key_reader.hpp"
#include "platform/posix/posix.hpp"
#include "platform/posix/standard_streams.hpp"
#include "platform/posix/terminal.hpp"

namespace platform {

namespace {

// Standard output when it is not a terminal: a buffer of 512 bytes, written
// out when full, before the program blocks on input, and at exit (also from
// std::exit, through atexit).
struct OutputBuffer {
  static constexpr std::size_t size = 512;
  char bytes[size];
  std::size_t used = 0;
  StandardOutput out;  // where the bytes go, and whether a write has failed

  void flush() {
    if (used > 0) out.write(bytes, used);
    used = 0;
  }
};
OutputBuffer output_buffer;

void flush_at_exit() { output_buffer.flush(); }

class PosixStdConsole final : public StdConsole {
 public:
  explicit PosixStdConsole(std::string_view program) : program_(program) {
    output_buffer.out.open();
    input_terminal_ = isatty(0) == 1;
    output_terminal_ = isatty(1) == 1;
    // Standard output redirected, the keyboard a terminal: the user still sees
    // the dialogue there, while the redirected output gets its bytes as ever.
    if (!output_terminal_ && input_terminal_) screen_fd_ = open_input_terminal();
    terminal::install_exit_handlers(/*interrupt_ends=*/true);
    // Runs before the terminal is restored. Atexit fails only when out of
    // memory at start-up, with nothing shown yet.
    static_cast<void>(std::atexit(flush_at_exit));
  }

  bool input_is_terminal() override { return input_terminal_; }

  std::size_t read_input(char* buffer, std::size_t size) override {
    flush_output();
    if (size == 0) return 0;
    while (true) {
      ssize_t n = ::read(0, buffer, size);
      if (n > 0 && input_terminal_) {
        // The terminal echoed the line; unless it was cut off (Ctrl-D in
        // mid-line), its Enter put the cursor at the start of the next.
        mid_line_ = buffer[n - 1] != '\n';
      }
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno == EINTR) continue;
      if (errno == EAGAIN && wait_readable()) continue;
      fail_reading(errno);
    }
  }

  void write_output(std::string_view text) override {
    if (text.empty()) return;
    if (output_terminal_) {
      output_buffer.out.write(text.data(), text.size());
      end_if_reader_gone();
      mid_line_ = text.back() != '\n';
      return;
    }
    if (screen_fd_ >= 0) {
      // Only a view for the user: a failure here is not the output's.
      static_cast<void>(terminal::write_all(screen_fd_, text.data(), text.size()));
      mid_line_ = text.back() != '\n';
    }
    while (!text.empty()) {
      std::size_t n = std::min(text.size(), OutputBuffer::size - output_buffer.used);
      std::memcpy(output_buffer.bytes + output_buffer.used, text.data(), n);
      output_buffer.used += n;
      text.remove_prefix(n);
      if (output_buffer.used == OutputBuffer::size) flush_output();
    }
  }

  void clear_screen() override {
    if (!term_can_paint(std::getenv("TERM"))) return;  // it would show the sequence as garbage
    // The terminal itself, not standard output, which may be redirected.
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;  // no controlling terminal: nothing to clear
    // Home, then erase the whole display, every row it has, in the colours
    // currently set.
    static constexpr char clear[] = "\x1b[H\x1b[2J";
    if (terminal::write_all(fd, clear, sizeof clear - 1)) mid_line_ = false;
    ::close(fd);
  }

  KeyRead wait_key(Key& key) override {
    flush_output();
    if (!input_terminal_) return read_one_byte(key);
    if (!terminal::enter_raw(0, terminal::Signals::off)) return read_one_byte(key);
    KeyRead result = read_decoded_key(key);
    terminal::restore();
    return result;
  }

  void report_error(std::string_view line) override {
    output_buffer.flush();
    write_error_line(line, mid_line_);
    mid_line_ = false;
  }

  [[noreturn]] void exit(int status) override {
    output_buffer.flush();
    terminal::restore();
    end_shown_line();
    if (output_buffer.out.error != 0) {
      // Checked once more at the end, as every tool does: output that was
      // lost is never a success.
      report_error(program_ + ": write error: " + std::strerror(output_buffer.out.error));
      if (status == 0) status = 1;
    }
    std::exit(status);
  }

 private:
  void flush_output() {
    output_buffer.flush();
    end_if_reader_gone();
  }

  // The result line has no line end; on a terminal the shell's prompt would
  // land on it, so the terminal gets one at the end. A file or a pipe gets
  // the program's bytes alone.
  void end_shown_line() {
    if (!mid_line_) return;
    if (output_terminal_) {
      output_buffer.out.write("\n", 1);
    } else if (screen_fd_ >= 0) {
      static_cast<void>(terminal::write_all(screen_fd_, "\n", 1));  // only a view, as in write_output
    }
    mid_line_ = false;
  }

  // Started with SIGPIPE ignored, a reader gone ends the program here, with
  // the write error, instead of by the signal.
  void end_if_reader_gone() {
    if (output_buffer.out.error == EPIPE) exit(1);
  }

  // Not a terminal: one byte is the key.
  KeyRead read_one_byte(Key& key) {
    unsigned char byte;
    while (true) {
      ssize_t n = ::read(0, &byte, 1);
      if (n == 1) {
        key = char_key(byte);
        return KeyRead::key;
      }
      if (n == 0) return KeyRead::ended;
      if (errno == EINTR) continue;
      if (errno == EAGAIN && wait_readable()) continue;
      fail_reading(errno);
    }
  }

  // Standard input was made non-blocking by someone sharing it: wait for it.
  static bool wait_readable() {
    struct pollfd p = {0, POLLIN, 0};
    return ::poll(&p, 1, -1) >= 0 || errno == EINTR;
  }

  // A read error is no end of input: it is named, and the program ends.
  [[noreturn]] void fail_reading(int error) {
    report_error(program_ + ": cannot read standard input: " + std::strerror(error));
    exit(1);
  }

  // Raw terminal: the first key press, then the rest of an escape sequence it
  // may have begun, so none of it is left for the shell. Later keys typed
  // ahead stay unread.
  static KeyRead read_decoded_key(Key& key) {
    KeyDecoder decoder;
    KeyDecoder::Step step;
    if (read_key_press(0, -1, decoder, step) != KeyWait::key) return KeyRead::ended;
    // A key press this console has no code for (an unknown sequence, a
    // character outside the code page) is still a key press.
    key = step.count > 0 ? step.keys[0] : Key{};
    while (decoder.mid_sequence() && read_key_press(0, -1, decoder, step) == KeyWait::key) {
    }
    return KeyRead::key;
  }

  std::string program_;
  bool input_terminal_ = false;
  bool output_terminal_ = false;
  int screen_fd_ = -1;     // the terminal that shows the dialogue when standard output does not
  bool mid_line_ = false;  // the terminal's cursor stands after text we wrote or it echoed
};

}  // namespace

std::unique_ptr<StdConsole> open_posix_std_console(std::string_view program) {
  return std::make_unique<PosixStdConsole>(program);
}

}  // namespace platform

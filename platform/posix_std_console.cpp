// The series programs' console on a POSIX system: standard input and output
// as they are (a terminal in its normal line mode, a file or a pipe), the
// screen cleared on the controlling terminal, and one raw key read.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/key_decoder.hpp"
#include "platform/key_reader.hpp"
#include "platform/posix.hpp"
#include "platform/terminal.hpp"

namespace platform {

namespace {

// Standard output when it is not a terminal: a buffer of 512 bytes, written
// out when full, before the program blocks on input, and at exit (also from
// std::exit, through atexit).
struct OutputBuffer {
  static constexpr std::size_t size = 512;
  char bytes[size];
  std::size_t used = 0;
  bool broken = false;  // a write failed: later output is dropped, never reported

  void flush() {
    if (used > 0 && !broken) broken = !terminal::write_all(1, bytes, used);
    used = 0;
  }
};
OutputBuffer output_buffer;

void flush_at_exit() { output_buffer.flush(); }

class PosixStdConsole final : public StdConsole {
 public:
  explicit PosixStdConsole(std::string_view program) : program_(program) {
    terminal::open_standard_descriptors();
    input_terminal_ = isatty(0) == 1;
    output_terminal_ = isatty(1) == 1;
    terminal::install_exit_handlers(/*interrupt_ends=*/true);
    std::atexit(flush_at_exit);  // runs before the terminal is restored
  }

  bool input_is_terminal() override { return input_terminal_; }

  std::size_t read_input(char* buffer, std::size_t size) override {
    output_buffer.flush();
    if (size == 0) return 0;
    while (true) {
      ssize_t n = ::read(0, buffer, size);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) return 0;  // an input error ends the input
    }
  }

  void write_output(std::string_view text) override {
    if (output_terminal_) {
      if (!output_buffer.broken) output_buffer.broken = !terminal::write_all(1, text.data(), text.size());
      return;
    }
    while (!text.empty()) {
      std::size_t n = std::min(text.size(), OutputBuffer::size - output_buffer.used);
      std::memcpy(output_buffer.bytes + output_buffer.used, text.data(), n);
      output_buffer.used += n;
      text.remove_prefix(n);
      if (output_buffer.used == OutputBuffer::size) output_buffer.flush();
    }
  }

  void clear_screen() override {
    // The terminal itself, not standard output, which may be redirected.
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;  // no controlling terminal: nothing to clear
    // Home, then erase the whole display, every row it has, in the colours
    // currently set.
    static constexpr char clear[] = "\x1b[H\x1b[2J";
    terminal::write_all(fd, clear, sizeof clear - 1);
    ::close(fd);
  }

  KeyRead wait_key(Key& key) override {
    output_buffer.flush();
    if (!input_terminal_) return read_one_byte(key);
    if (!terminal::enter_raw(0, terminal::Signals::off)) return read_one_byte(key);
    KeyRead result = read_decoded_key(key);
    terminal::restore();
    return result;
  }

  void report_error(std::string_view line) override {
    output_buffer.flush();
    std::string text(line);
    text += '\n';
    terminal::write_all(2, text.data(), text.size());
  }

  [[noreturn]] void exit(int status) override {
    output_buffer.flush();
    terminal::restore();
    std::exit(status);
  }

 private:
  // Not a terminal: one byte is the key.
  static KeyRead read_one_byte(Key& key) {
    unsigned char byte;
    while (true) {
      ssize_t n = ::read(0, &byte, 1);
      if (n == 1) {
        key = char_key(byte);
        return KeyRead::key;
      }
      if (n == 0 || errno != EINTR) return KeyRead::ended;
    }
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
};

}  // namespace

std::unique_ptr<StdConsole> open_posix_std_console(std::string_view program) {
  return std::make_unique<PosixStdConsole>(program);
}

}  // namespace platform

// The integer programs' console on a POSIX system.
//
// Output: on a terminal, the screen model shown through a TerminalView; on
// anything else, a byte stream written as it is handed over (on a terminal
// that cannot move its cursor, with no control byte of the data raw). Keyboard: on a terminal, raw
// mode with the interrupt key as the break key and decoded keys; on anything
// else, each byte a key. Every way out restores the terminal.
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/break_flag.hpp"
#include "platform/core/codeset.hpp"
#include "platform/core/cp852.hpp"
#include "platform/core/key_decoder.hpp"
#include "platform/core/terminal_stream.hpp"
#include "platform/core/terminal_type.hpp"
#include "platform/core/terminal_view.hpp"
#include "platform/core/utf8.hpp"
#include "platform/posix/key_reader.hpp"
#include "platform/posix/locale_codeset.hpp"
#include "platform/posix/posix.hpp"
#include "platform/posix/standard_streams.hpp"
#include "platform/posix/terminal.hpp"

namespace platform {

namespace {

constexpr std::chrono::milliseconds frame_interval{30};  // the view during long output
// output_done() calls between looks at the clock: statement ends where a byte
// log watches the screen, line feeds where none does.
constexpr unsigned statements_per_clock_look = 512;
constexpr unsigned lines_per_clock_look = 8;

TerminalSize terminal_size(int fd) {
  struct winsize ws {};
  if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) return {ws.ws_col, ws.ws_row};
  return TerminalSize{};  // its defaults: the size taken when the terminal cannot tell
}

// Piped text in a UTF-8 locale: characters become their code page bytes;
// bytes below 128 stay as they are; a character the code page lacks, and
// bytes that are no UTF-8, are dropped, as the terminal's keys are.
class PipedUtf8 {
 public:
  // The byte for the next key, or -1 when none is complete.
  int feed(std::uint8_t byte) {
    const int c = decoder_.pending() && Utf8Decoder::continues(byte) ? decoder_.next(byte) : decoder_.start(byte);
    if (c < 0) return -1;
    return c < 0x80 ? c : cp852::from_unicode(static_cast<char32_t>(c));
  }

 private:
  Utf8Decoder decoder_;
};

class PosixPcConsole;
PosixPcConsole* live_console = nullptr;  // for the atexit hook
void finish_at_exit();

class PosixPcConsole final : public PcConsole {
 public:
  explicit PosixPcConsole(std::string_view program) : program_(program) {
    output_.open();
    input_terminal_ = isatty(0) == 1;
    // A terminal that cannot move its cursor takes the byte stream, as a pipe does.
    const bool can_paint = term_can_paint(std::getenv("TERM"));
    const bool stdout_tty = isatty(1) == 1;
    output_terminal_ = stdout_tty && can_paint;
    break_flag = 0;
    terminal::install_exit_handlers(/*interrupt_ends=*/false);
    terminal::install_break_handler();
    // Standard output redirected, the keyboard a terminal: the screen is
    // shown there all the same, and the byte stream, which the screen writer
    // then logs, goes to the redirected output unchanged.
    if (output_terminal_)
      screen_fd_ = 1;
    else if (input_terminal_ && !stdout_tty && can_paint)
      screen_fd_ = open_input_terminal();
    utf8_stream_ = locale_is_utf8();
    // The byte stream on a terminal: the terminal's charset shows what is no
    // character to it.
    if (stdout_tty && !output_terminal_) terminal_text_.emplace(charset_);
    if (screen_fd_ >= 0) {
      view_.emplace(charset_);
      size_ = terminal_size(screen_fd_);
      terminal::set_leave_sequence(screen_fd_, TerminalView::reset_sequence());
      pace_interval_ = output_terminal_ ? lines_per_clock_look : statements_per_clock_look;
      if (!output_terminal_) byte_log = &stream_copy_;
    } else {
      pace_interval_ = ~0u;  // nothing to pace: there is no view
    }
    if (input_terminal_) input_terminal_ = terminal::enter_raw(0, terminal::Signals::keep);
    live_console = this;
    // Registered after the terminal's restore, so runs before it. Atexit fails
    // only when out of memory at start-up, with nothing shown yet.
    static_cast<void>(std::atexit(finish_at_exit));
  }

  // ---- Output ----

  TextScreen* screen() override { return view_ ? &model_ : nullptr; }

  // The screen writer gathers the stream in large pieces of its own and hands
  // them over only when full, before a key read and at the end, so each goes
  // straight out instead of being copied into a second buffer.
  void stream_write(const std::uint8_t* bytes, std::size_t count) override {
    write_stream(reinterpret_cast<const char*>(bytes), count);
  }

  void bell() override {
    if (view_) view_->ring_bell();
  }

  void present() override {
    if (!view_) return;
    drain_stream_copy();
    if (terminal::take_repaint_request()) {
      size_ = terminal_size(screen_fd_);
      view_->invalidate();
    }
    frame_.clear();
    view_->draw(model_, size_, frame_);
    write_screen(frame_.data(), frame_.size());
    last_frame_ = terminal::coarse_now();
  }

  // ---- Keyboard ----

  KeyRead read_key(Key& key) override {
    while (true) {
      if (!keys_.empty()) {
        key = keys_.front();
        keys_.pop_front();
        return KeyRead::key;
      }
      if (break_flag) return KeyRead::brk;
      if (ended_) return KeyRead::ended;
      present();
      wait_for_input();
    }
  }

  void discard_typeahead() override {
    keys_.clear();
    decoder_.reset();
    if (input_terminal_) {
      tcflush(0, TCIFLUSH);
    } else {
      // What the pipe has already handed over is typed ahead too; what is
      // still in the pipe is not read (it may never end).
      pipe_pos_ = pipe_len_ = 0;
    }
  }

  std::uint8_t start_attribute() override { return default_attr; }  // a terminal cannot tell a cell's colours

  // ---- End ----

  [[noreturn]] void exit(int status) override { end(status, {}); }

  // Everything on the screen or into the stream, the cursor placed for the
  // shell, the terminal restored. Once.
  void finish() {
    if (finished_) return;
    finished_ = true;
    if (view_) {
      present();
      frame_.clear();
      view_->leave(model_, frame_);
      write_screen(frame_.data(), frame_.size());
    }
    terminal::restore();
  }

 protected:
  void pace() override {
    if (!view_) return;
    if (stream_copy_.size() >= stream_copy_limit) drain_stream_copy();
    auto now = terminal::coarse_now();
    if (now - last_frame_ >= frame_interval) present();
  }

 private:
  void write_out(const char* bytes, std::size_t count) {
    if (count == 0 || output_.write(bytes, count)) return;
    // Started with SIGPIPE ignored, a reader gone ends the program here, with
    // the write error, instead of by the signal; once the end has begun, the
    // end reports it.
    if (output_.error == EPIPE && !finished_) exit(1);
  }

  // A frame of the view: standard output's when that is the terminal, else
  // only a view for the user, whose failure is not the output's.
  void write_screen(const char* bytes, std::size_t count) {
    if (screen_fd_ == 1) {
      write_out(bytes, count);
    } else if (count > 0) {
      static_cast<void>(terminal::write_all(screen_fd_, bytes, count));
    }
  }

  // The byte stream. In a UTF-8 locale its text is UTF-8: a code page byte
  // goes out as its character, everything below 128 as it is. On a terminal
  // every byte is shown as the terminal's charset has it.
  void write_stream(const char* bytes, std::size_t count) {
    if (terminal_text_) {
      write_stream_to_terminal(std::string_view(bytes, count));
      return;
    }
    const char* end = bytes + count;
    if (!utf8_stream_ || std::none_of(bytes, end, [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
      write_out(bytes, count);
      return;
    }
    encoded_.clear();
    for (const char* p = bytes; p != end; ++p) {
      const auto b = static_cast<std::uint8_t>(*p);
      if (b < 0x80)
        encoded_ += *p;
      else
        append_utf8(cp852::to_unicode(b), encoded_);
    }
    write_out(encoded_.data(), encoded_.size());
  }

  void write_stream_to_terminal(std::string_view bytes) {
    const std::size_t same = terminal_text_->first_change(bytes);
    if (same == bytes.size()) {
      write_out(bytes.data(), bytes.size());
      return;
    }
    encoded_.assign(bytes.data(), same);
    terminal_text_->append(bytes.substr(same), encoded_);
    write_out(encoded_.data(), encoded_.size());
  }

  void drain_stream_copy() {
    if (stream_copy_.empty()) return;
    write_stream(stream_copy_.data(), stream_copy_.size());
    stream_copy_.clear();
  }

  // One line on standard error, on a line of its own on the terminal.
  void report(const std::string& line) { write_error_line(line, screen_mid_line()); }

  // Whether the view leaves the shell's cursor after text on its line.
  bool screen_mid_line() const { return view_ && view_->shell_cursor(model_).column > 0; }

  // Every way out: the screen finished, then `message` (if any) and a failed
  // write named on standard error.
  [[noreturn]] void end(int status, const std::string& message) {
    finish();
    if (!message.empty()) report(message);
    if (output_.error != 0) {
      // Checked once more at the end, as every tool does: output that was
      // lost is never a success.
      report(program_ + ": write error: " + std::strerror(output_.error));
      if (status == 0) status = 1;
    }
    std::exit(status);
  }

  // A read error is no end of input: it is named, and the program ends.
  [[noreturn]] void fail_reading(int error) {
    end(1, program_ + ": cannot read standard input: " + std::strerror(error));
  }

  // Blocks until a key press, a signal or the end of the input, and turns
  // whatever came into keys.
  void wait_for_input() {
    if (!input_terminal_) {
      wait_for_piped_input();
      return;
    }
    KeyDecoder::Step step;
    switch (read_key_press(0, terminal::wake_fd(), decoder_, step, &charset_)) {
      case KeyWait::key: take(step); break;
      case KeyWait::signal: terminal::drain_wake(); break;  // the caller looks at the break flag and repaints
      case KeyWait::ended: ended_ = true; break;
    }
  }

  // Not a terminal: the pipe or file is read in large pieces, but a key at a
  // time is taken from them.
  void wait_for_piped_input() {
    if (pipe_pos_ < pipe_len_) {
      take_piped_bytes();
      return;
    }
    struct pollfd p[2] = {{0, POLLIN, 0}, {terminal::wake_fd(), POLLIN, 0}};
    int ready = ::poll(p, p[1].fd >= 0 ? 2 : 1, -1);
    if (ready < 0) {
      if (errno != EINTR && errno != EAGAIN) ended_ = true;
      return;  // a signal: the caller looks at the break flag
    }
    if (p[1].fd >= 0 && (p[1].revents & POLLIN)) terminal::drain_wake();
    if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) return;
    ssize_t n = ::read(0, pipe_bytes_, sizeof pipe_bytes_);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n < 0) fail_reading(errno);
    if (n == 0) {
      ended_ = true;
      return;
    }
    pipe_pos_ = 0;
    pipe_len_ = static_cast<std::size_t>(n);
    take_piped_bytes();
  }

  void take(const KeyDecoder::Step& step) {
    for (int i = 0; i < step.count; ++i) keys_.push_back(step.keys[i]);
  }

  // Not a terminal: each byte is a key, LF is Enter and CR is dropped (so
  // files with CR LF line ends read the same); in a UTF-8 locale a character
  // is the key of its code page byte. One key at a time, so that a break
  // discards what is still buffered.
  void take_piped_bytes() {
    while (pipe_pos_ < pipe_len_ && keys_.empty()) {
      int byte = static_cast<std::uint8_t>(pipe_bytes_[pipe_pos_++]);
      if (utf8_stream_ && (byte = utf8_.feed(static_cast<std::uint8_t>(byte))) < 0) continue;
      if (byte == '\r') continue;
      keys_.push_back(char_key(byte == '\n' ? 13 : static_cast<std::uint8_t>(byte)));
    }
  }

  std::string program_;
  bool input_terminal_ = false;
  bool output_terminal_ = false;
  bool ended_ = false;
  bool finished_ = false;
  StandardOutput output_;
  int screen_fd_ = -1;  // where the view is shown: standard output or the keyboard's terminal
  bool utf8_stream_ = false;
  std::string stream_copy_;  // the byte stream, logged by the screen writer while the view shows the screen
  static constexpr std::size_t stream_copy_limit = 16384;
  std::string encoded_;
  PipedUtf8 utf8_;
  std::optional<TerminalStreamText> terminal_text_;  // the byte stream goes to a terminal

  // The terminal's codeset: what the view shows and what typed bytes mean.
  TerminalCharset charset_ = charset_from_environment();
  TextScreen model_;
  std::optional<TerminalView> view_;
  TerminalSize size_;
  std::string frame_;
  std::chrono::milliseconds last_frame_{0};

  KeyDecoder decoder_;
  std::deque<Key> keys_;
  char pipe_bytes_[4096];
  std::size_t pipe_pos_ = 0, pipe_len_ = 0;
};

void finish_at_exit() {
  if (live_console) live_console->finish();
}

}  // namespace

std::unique_ptr<PcConsole> open_posix_pc_console(std::string_view program) {
  return std::make_unique<PosixPcConsole>(program);
}

}  // namespace platform

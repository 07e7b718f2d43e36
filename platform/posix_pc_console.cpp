// The integer programs' console on a POSIX system.
//
// Output: on a terminal, the screen model shown through a TerminalView; on
// anything else, a byte stream written as it is handed over. Keyboard: on a terminal, raw
// mode with the interrupt key as the break key and decoded keys; on anything
// else, each byte a key. Every way out restores the terminal.
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>

#include "platform/break_flag.hpp"
#include "platform/key_decoder.hpp"
#include "platform/key_reader.hpp"
#include "platform/posix.hpp"
#include "platform/terminal.hpp"
#include "platform/terminal_view.hpp"

namespace platform {

namespace {

constexpr std::chrono::milliseconds frame_interval{30};  // the view during long output
constexpr unsigned statements_per_clock_look = 512;     // output_done() calls between looks at the clock

TerminalSize terminal_size(int fd) {
  struct winsize ws {};
  if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0)
    return {ws.ws_col, ws.ws_row};
  return {80, 24};
}

class PosixPcConsole;
PosixPcConsole* live_console = nullptr;  // for the atexit hook
void finish_at_exit();

class PosixPcConsole final : public PcConsole {
 public:
  explicit PosixPcConsole(std::string_view program) : program_(program) {
    terminal::open_standard_descriptors();
    input_terminal_ = isatty(0) == 1;
    output_terminal_ = isatty(1) == 1;
    break_flag = 0;
    terminal::install_exit_handlers(/*interrupt_ends=*/false);
    terminal::install_break_handler();
    if (output_terminal_) {
      view_.emplace(charset_from_environment());
      size_ = terminal_size(1);
      terminal::set_leave_sequence(1, TerminalView::reset_sequence());
      pace_interval_ = statements_per_clock_look;
    } else {
      pace_interval_ = ~0u;  // nothing to pace: there is no view
    }
    if (input_terminal_) input_terminal_ = terminal::enter_raw(0, terminal::Signals::keep);
    live_console = this;
    std::atexit(finish_at_exit);  // registered after the terminal's restore, so runs before it
  }

  // ---- Output ----

  TextScreen* screen() override { return view_ ? &model_ : nullptr; }

  // The screen writer gathers the stream in large pieces of its own and hands
  // them over only when full, before a key read and at the end, so each goes
  // straight out instead of being copied into a second buffer.
  void stream_write(const std::uint8_t* bytes, std::size_t count) override {
    write_out(reinterpret_cast<const char*>(bytes), count);
  }

  void bell() override {
    if (view_) view_->ring_bell();
  }

  void present() override {
    if (!view_) return;
    if (terminal::take_repaint_request()) {
      size_ = terminal_size(1);
      view_->invalidate();
    }
    frame_.clear();
    view_->draw(model_, size_, frame_);
    write_out(frame_.data(), frame_.size());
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

  std::uint8_t start_attribute() override { return 0x07; }  // a terminal cannot tell a cell's colours

  // ---- End ----

  [[noreturn]] void exit(int status) override {
    finish();
    std::exit(status);
  }

  // Everything on the screen or into the stream, the cursor placed for the
  // shell, the terminal restored. Once.
  void finish() {
    if (finished_) return;
    finished_ = true;
    if (view_) {
      present();
      frame_.clear();
      view_->leave(model_, frame_);
      write_out(frame_.data(), frame_.size());
    }
    terminal::restore();
  }

 protected:
  void pace() override {
    if (!view_) return;
    auto now = terminal::coarse_now();
    if (now - last_frame_ >= frame_interval) present();
  }

 private:
  void write_out(const char* bytes, std::size_t count) {
    if (count == 0 || output_broken_) return;
    if (terminal::write_all(1, bytes, count)) return;
    // The reader of a pipe has gone: nobody will ever see the rest, so end as
    // a member of a pipeline does, instead of drawing into nothing.
    if (errno == EPIPE) terminal::restore_and_die(SIGPIPE);
    output_broken_ = true;  // any other failure: later output is dropped
  }

  // Blocks until a key press, a signal or the end of the input, and turns
  // whatever came into keys.
  void wait_for_input() {
    if (!input_terminal_) {
      wait_for_piped_input();
      return;
    }
    KeyDecoder::Step step;
    switch (read_key_press(0, terminal::wake_fd(), decoder_, step)) {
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
    if (n <= 0) {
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
  // files with CR LF line ends read the same). One key at a time, so that a
  // break discards what is still buffered.
  void take_piped_bytes() {
    while (pipe_pos_ < pipe_len_ && keys_.empty()) {
      std::uint8_t byte = static_cast<std::uint8_t>(pipe_bytes_[pipe_pos_++]);
      if (byte == '\r') continue;
      keys_.push_back(char_key(byte == '\n' ? 13 : byte));
    }
  }

  std::string program_;
  bool input_terminal_ = false;
  bool output_terminal_ = false;
  bool ended_ = false;
  bool finished_ = false;
  bool output_broken_ = false;  // a write failed: later output is dropped, never reported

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

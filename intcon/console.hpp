// The console layer of the integer programs: the screen writer with its own
// wrap and scroll rules, the line editor with recall and the input line
// buffer, the screen clear, the key wait with two-code keys, and the break key.
//
// The screen writer sits on the hot path of every program (startri writes a
// character per statement, over a billion of them), so it and the end of a
// write statement are inline here: a byte goes straight into a model cell, or
// into our own stream buffer that reaches the platform only when it is full,
// before a key read and at the end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/break_flag.hpp"
#include "platform/pc_console.hpp"
#include "platform/text_screen.hpp"

namespace intcon {

class Console {
 public:
  explicit Console(platform::PcConsole& pc);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  // Hands whatever the stream buffer still holds to the platform.
  ~Console();

  // The input line buffer: the line typed last, followed by CR LF.
  static constexpr int buffer_size = 128;
  // The most characters a line can hold: the buffer less its CR LF.
  static constexpr int max_line = buffer_size - 2;

  // Lets the user type and edit one line into the input line buffer.
  void read_console_line();
  // Shows one byte at the cursor by the screen writer's rules.
  void screen_write(std::uint8_t byte) {
    if (log_ != nullptr) log_->push_back(static_cast<char>(byte));
    if (screen_ == nullptr) {
      if (stream_used_ == stream_buffer_.size()) flush_stream();
      stream_buffer_[stream_used_++] = byte;
      return;
    }
    // Bell, backspace, LF and CR are the only bytes with a rule of their own.
    constexpr unsigned controls = 1u << 7 | 1u << 8 | 1u << 10 | 1u << 13;
    if (byte > 13 || ((controls >> byte) & 1u) == 0) {
      platform::TextScreen& s = *screen_;
      s.line(s.cursor_y)[s.cursor_x] = platform::Cell{byte, attr_};
      if (++s.cursor_x == platform::TextScreen::columns) {
        s.cursor_x = 0;
        line_feed();
      }
      return;
    }
    screen_control(byte);
  }
  // Acts on the break flag: "^C", CR LF, exit status 255.
  void check_break() {
    if (platform::break_flag != 0) [[unlikely]]
      act_on_break();
  }
  // Blanks the screen in the console's colours; the cursor to the top left.
  void clear_screen();
  // Waits for one key press without echo; a key without a character code
  // yields 0 and leaves its second code for the next wait.
  std::uint8_t wait_key();

  // The end of a write statement: its output is in the model (or our stream
  // buffer), the view may refresh if it is due, and the break key is heeded.
  void statement_end() {
    pc_.output_done();
    check_break();
  }

  // Puts all output on the screen (or stream) and ends the program.
  [[noreturn]] void exit(int status);

  // The input line buffer and its positions, for the reader of whole numbers.
  // Never cleared: bytes of earlier lines stay behind the end for recall.
  std::uint8_t buffer[buffer_size] = {};
  int read_pos = 0;
  int end_pos = 0;
  // True once the keyboard's input has ended (a pipe or file ran out).
  bool input_ended() const { return input_ended_; }

  // The leading bytes of the buffer that the recall keys may copy back.
  int recall_mark() const { return recall_mark_; }
  // The second code of an extended key taken by wait_key, 0 when none.
  std::uint8_t pending_second() const { return pending_second_; }
  // The colours text is written in: the start attribute, blinking off.
  std::uint8_t attribute() const { return attr_; }

  platform::PcConsole& pc() { return pc_; }

 private:
  enum class Read { key, ended };

  void line_feed() {
    platform::TextScreen& s = *screen_;
    if (s.cursor_y + 1 < platform::TextScreen::lines)
      ++s.cursor_y;
    else
      s.scroll_up(attr_);
  }
  void screen_control(std::uint8_t byte);
  void flush_stream();
  [[noreturn]] void act_on_break();
  // One key from the keyboard, with the break key heeded on either side.
  Read next_key(platform::Key& key);
  void echo_erase();

  platform::PcConsole& pc_;
  platform::TextScreen* screen_;  // nullptr: the screen is a byte stream
  std::string* log_;
  std::uint8_t attr_;
  std::uint8_t pending_second_ = 0;
  bool input_ended_ = false;
  int recall_mark_ = 0;
  std::size_t stream_used_ = 0;
  std::array<std::uint8_t, 32768> stream_buffer_;
};

}  // namespace intcon

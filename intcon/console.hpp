// The console layer of the integer programs around the screen writer (see
// screen_writer.hpp), which it echoes through: the line editor with recall
// and the input line buffer, the screen clear, the key wait with two-code
// keys, and the break key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "intcon/screen_writer.hpp"
#include "platform/core/break_flag.hpp"
#include "platform/core/pc_console.hpp"

namespace intcon {

class Console {
 public:
  // `writer` writes on `pc`'s screen or stream, and outlives the console.
  Console(platform::PcConsole& pc, ScreenWriter& writer);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // The input line buffer: the line typed last, followed by CR LF.
  static constexpr int buffer_size = 128;
  // The most characters a line can hold: the buffer less its CR LF.
  static constexpr int max_line = buffer_size - 2;

  // Lets the user type and edit one line into the input line buffer.
  void read_console_line();
  // Acts on the break flag: "^C", CR LF, exit status 255. Called at every
  // key read and at the end of every write statement.
  void check_break() {
    if (platform::break_flag != 0) [[unlikely]]
      act_on_break();
  }
  // Blanks the screen in the console's colours; the cursor to the top left.
  void clear_screen();
  // Waits for one key press without echo; a key without a character code
  // yields 0 and leaves its second code for the next wait.
  std::uint8_t wait_key();

  // Puts all output on the screen (or stream) and ends the program.
  [[noreturn]] void exit(int status);

  // The input line buffer as the reader of whole numbers takes it: the bytes
  // of the line typed last that are not consumed yet, one at a time. When
  // none is left, read_console_line brings the next line.
  bool has_unread_byte() const { return read_pos_ < end_pos_; }
  // The byte at the read position; only while has_unread_byte().
  std::uint8_t next_byte() const { return buffer_[read_pos_]; }
  void consume_byte() { ++read_pos_; }

  // The read and end positions, and the bytes held up to the end position
  // (the line typed last with its CR LF), for looking at.
  int read_pos() const { return read_pos_; }
  int end_pos() const { return end_pos_; }
  std::string_view held_line() const {
    return {reinterpret_cast<const char*>(buffer_), static_cast<std::size_t>(end_pos_)};
  }
  // True once the keyboard's input has ended (a pipe or file ran out).
  bool input_ended() const { return input_ended_; }

  // The leading bytes of the buffer that the recall keys may copy back.
  int recall_mark() const { return recall_mark_; }
  // The second code of a two-code key taken by wait_key, 0 when none.
  std::uint8_t pending_second() const { return pending_second_; }

 private:
  enum class Read { key, ended };

  [[noreturn]] void act_on_break();
  // One key from the keyboard, with the break key heeded on either side.
  Read next_key(platform::Key& key);
  void echo_erase();

  platform::PcConsole& pc_;
  ScreenWriter& writer_;
  std::uint8_t pending_second_ = 0;
  bool input_ended_ = false;
  // The input line buffer. Never cleared: bytes of earlier lines stay behind
  // the end for recall.
  std::uint8_t buffer_[buffer_size] = {};
  int read_pos_ = 0;
  int end_pos_ = 0;
  int recall_mark_ = 0;
};

}  // namespace intcon

// The console layer of the integer programs: the screen writer with its own
// wrap and scroll rules, the line editor with recall and the input line
// buffer, the screen clear, the key wait with two-code keys, and the break key.
#pragma once

#include <cstdint>

#include "platform/pc_console.hpp"

namespace intcon {

class Console {
 public:
  explicit Console(platform::PcConsole& pc);

  // The input line buffer: the line typed last, followed by CR LF.
  static constexpr int buffer_size = 128;

  // Lets the user type and edit one line into the input line buffer.
  void read_console_line();
  // Shows one byte at the cursor by the screen writer's rules.
  void screen_write(std::uint8_t byte);
  // Acts on the break flag: "^C", CR LF, exit status 255.
  void check_break();
  // Blanks the screen in the console's colours; the cursor to the top left.
  void clear_screen();
  // Waits for one key press without echo; a key without a character code
  // yields 0 and leaves its second code for the next wait.
  std::uint8_t wait_key();

  // The input line buffer and its positions, for the reader of whole numbers.
  std::uint8_t buffer[buffer_size] = {};
  int read_pos = 0;
  int end_pos = 0;
  // True once the keyboard's input has ended (a pipe or file ran out).
  bool input_ended() const { return input_ended_; }

  platform::PcConsole& pc() { return pc_; }

 private:
  platform::PcConsole& pc_;
  bool input_ended_ = false;
};

}  // namespace intcon

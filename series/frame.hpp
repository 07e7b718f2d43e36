// The frame around the series programs' work: clear the screen, the result
// line in the six-decimal form, the final key wait.
#pragma once

#include <string>

#include "platform/core/std_console.hpp"
#include "series/input.hpp"

namespace series {

class Frame {
 public:
  explicit Frame(platform::StdConsole& console);

  platform::StdConsole& console() { return console_; }
  StdinReader& input() { return input_; }

  // Blanks the text screen; the cursor to the top left.
  void clear_screen();
  // Writes "Suma %f z dokladnoscia %f" with the two numbers in the six-decimal
  // form, and no line end: the cursor stays after the last digit.
  void result_line(float result, float eps);
  // Waits for one key, read without echo. When standard input is not a
  // terminal the key is one byte of it; an ended input ends the wait at once.
  void wait_key();

 private:
  platform::StdConsole& console_;
  StdinReader input_;
};

// The fixed-point text of a number with exactly six decimals, rounded with
// ties to even, written without a sign. The magnitude must be below 2^63 / 10^6
// (about 9.2e12); the programs' results and accuracies are far below that.
std::string six_decimals(float value);

}  // namespace series

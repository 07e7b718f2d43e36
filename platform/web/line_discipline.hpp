// A terminal's line input as the series programs meet it on a POSIX
// terminal in its normal mode: the typed line echoed and edited (erase,
// word erase, kill), Enter ending it, Ctrl-D ending the input, control
// characters echoed as ^X, and a UTF-8 character erased whole. The widget
// has no line discipline of its own, so the host supplies this one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::web {

class LineDiscipline {
 public:
  enum class Result { more, line, end_of_input };

  // One byte typed. Appends the echo to `echo`; `column` is the terminal's
  // cursor column, kept up to date here (a tab's erase needs it). A line
  // ends with `line` (the text in line(), LF included, or none after Ctrl-D
  // in mid-line); `end_of_input` is Ctrl-D on an empty line.
  Result feed(std::uint8_t byte, std::string& echo, int& column);

  // The line ended, to hand over; cleared by the next feed.
  const std::string& line() const { return done_; }

 private:
  void erase_one(std::string& echo, int& column);
  // The last character of a line being typed: where it starts, its first byte.
  std::size_t last_start() const;
  std::uint8_t last_lead() const;
  std::string line_;  // being typed
  std::string done_;
  std::basic_string<int> columns_;  // the column each character of line_ started at
};

// Where `text` leaves a terminal's cursor column, from `column`: after CR or
// LF, 0; a tab to the next multiple of 8; a UTF-8 character one column;
// escape sequences are none of the text written here.
int column_after(const std::string& text, int column);

}  // namespace platform::web

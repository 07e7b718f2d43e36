// Standard input as the series programs read it: a text stream with carriage
// returns removed, ended for good by a byte 26 (Ctrl-Z) or by the source
// running out. Reads one character at a time with one character of push-back.
#pragma once

#include <cstddef>

#include "platform/std_console.hpp"

namespace series {

class StdinReader {
 public:
  explicit StdinReader(platform::StdConsole& console);

  // The next character (0..255), asking the console for more input when none
  // is pending; -1 once the input has ended.
  int get();
  // Hands the character last got back, so it is pending again.
  void unget();
  // True once the input has ended (a code 26 met or the source ran out).
  bool ended() const;
  // Drops the rest of the current line, its line end included.
  void discard_line();

 private:
  platform::StdConsole& console_;
  static constexpr std::size_t capacity = 4096;
  char buffer_[capacity];
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
  int last_ = -1;
  bool pushed_back_ = false;
};

}  // namespace series

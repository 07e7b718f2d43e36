// Standard input as the series programs read it: a text stream with carriage
// returns removed, ended for good by a byte 26 (Ctrl-Z) or by the source
// running out. Reads one character at a time with one character of push-back,
// through a fixed buffer, so a line of any length costs no memory.
#pragma once

#include <cstddef>

#include "platform/core/std_console.hpp"

namespace series {

class StdinReader {
 public:
  explicit StdinReader(platform::StdConsole& console);
  StdinReader(const StdinReader&) = delete;
  StdinReader& operator=(const StdinReader&) = delete;

  // The next character (0..255), asking the console for more input when none
  // is pending; -1 once the input has ended.
  int get();
  // Hands the character last got back, so it is pending again. Does nothing
  // before the first get() and once the input has ended.
  void unget();
  // True once the input has ended (a code 26 met or the source ran out).
  bool ended() const;
  // Drops the rest of the current line, its line end included; nothing when
  // the reader stands at the start of a line. From a pipe it reads on up to
  // the line feed when the line has not all arrived yet; from a terminal it
  // only drops what has arrived and never waits for more.
  void discard_line();

 private:
  // The next character of the stream, with no regard to push-back; without
  // `may_wait`, -2 when no more has arrived.
  int next(bool may_wait);
  // Refills the buffer; false once the source has ended.
  bool fill();

  platform::StdConsole& console_;
  static constexpr std::size_t capacity = 4096;
  char buffer_[capacity];
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
  // The character last got; a line feed at the start, so that the reader
  // counts as standing at the start of a line.
  int last_ = '\n';
  bool have_last_ = false;
  bool pushed_back_ = false;
};

}  // namespace series

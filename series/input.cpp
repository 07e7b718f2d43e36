// Standard input of the series programs, one character at a time.
#include "series/input.hpp"

#include <algorithm>

namespace series {

namespace {
constexpr int carriage_return = 13;
constexpr int end_of_file_mark = 26;  // Ctrl-Z: nothing after it is ever read
constexpr int nothing_arrived = -2;   // next() without waiting, and nothing is there
}  // namespace

StdinReader::StdinReader(platform::StdConsole& console) : console_(console) {}

bool StdinReader::fill() {
  const std::size_t n = std::min(console_.read_input(buffer_, capacity), capacity);
  if (n == 0) {
    ended_ = true;
    return false;
  }
  pos_ = 0;
  end_ = n;
  return true;
}

int StdinReader::next(bool may_wait) {
  for (;;) {
    if (ended_) return -1;
    if (pos_ == end_) {
      if (!may_wait) return nothing_arrived;
      if (!fill()) return -1;
    }
    const int c = static_cast<unsigned char>(buffer_[pos_++]);
    if (c == carriage_return) continue;
    if (c == end_of_file_mark) {
      ended_ = true;
      return -1;
    }
    return c;
  }
}

int StdinReader::get() {
  if (pushed_back_) {
    pushed_back_ = false;
    return last_;
  }
  last_ = next(true);
  have_last_ = true;
  return last_;
}

void StdinReader::unget() {
  if (have_last_ && last_ >= 0) pushed_back_ = true;
}

bool StdinReader::ended() const { return ended_; }

void StdinReader::discard_line() {
  if (pushed_back_) {
    pushed_back_ = false;
    if (last_ == '\n') return;
  } else if (last_ == '\n' || last_ < 0) {
    return;
  }
  // A terminal delivers a line at a time, so what has arrived is the whole
  // line, unless its end was cut off (Ctrl-D in mid-line): then the rest is
  // simply gone, and the line typed after the next prompt is an answer of its
  // own. Only a refill that filled the buffer leaves more of a terminal line
  // to come. A pipe delivers pieces, so there the line is read to its end.
  const bool terminal = console_.input_is_terminal();
  int c;
  do {
    c = next(!terminal || end_ == capacity);
  } while (c != '\n' && c >= 0);
  last_ = c == nothing_arrived ? '\n' : c;
}

}  // namespace series

// Standard input of the series programs, one character at a time.
#include "series/input.hpp"

#include <algorithm>

namespace series {

namespace {
constexpr int carriage_return = 13;
constexpr int end_of_file_mark = 26;  // Ctrl-Z: nothing after it is ever read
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

int StdinReader::next() {
  for (;;) {
    if (ended_) return -1;
    if (pos_ == end_ && !fill()) return -1;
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
  last_ = next();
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
  do {
    last_ = next();
  } while (last_ != '\n' && last_ >= 0);
}

}  // namespace series

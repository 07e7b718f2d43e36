#include "platform/web/line_discipline.hpp"

#include <cctype>

namespace platform::web {

namespace {

constexpr std::uint8_t ctrl_d = 0x04, ctrl_u = 0x15, ctrl_w = 0x17, del = 0x7F;
constexpr std::size_t max_line = 4095;  // a Linux terminal's line buffer, less the LF

bool continuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }
bool is_control(std::uint8_t b) { return b < 0x20 || b == del; }

}  // namespace

int column_after(const std::string& text, int column) {
  for (char c : text) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b == '\r' || b == '\n')
      column = 0;
    else if (b == '\b')
      column = column > 0 ? column - 1 : 0;
    else if (b == '\t')
      column = (column / 8 + 1) * 8;
    else if (!continuation(b) && b >= 0x20)
      ++column;
  }
  return column;
}

std::size_t LineDiscipline::last_start() const {
  std::size_t start = line_.size() - 1;
  while (start > 0 && continuation(static_cast<std::uint8_t>(line_[start]))) --start;
  return start;
}

std::uint8_t LineDiscipline::last_lead() const { return static_cast<std::uint8_t>(line_[last_start()]); }

void LineDiscipline::erase_one(std::string& echo, int& column) {
  if (line_.empty()) return;
  const std::size_t start = last_start();
  const auto first = static_cast<std::uint8_t>(line_[start]);
  line_.erase(start);
  const int from = columns_.empty() ? column : columns_.back();
  if (!columns_.empty()) columns_.pop_back();
  if (first == '\t') {
    // Back to where the tab started, without blanking what it skipped.
    for (; column > from; --column) echo += '\b';
    return;
  }
  for (; column > from; --column) echo += "\b \b";
}

LineDiscipline::Result LineDiscipline::feed(std::uint8_t byte, std::string& echo, int& column) {
  done_.clear();
  if (byte == '\r') byte = '\n';  // the terminal's ICRNL
  switch (byte) {
    case '\n':
      done_ = line_ + '\n';
      line_.clear();
      columns_.clear();
      echo += "\r\n";
      column = 0;
      return Result::line;
    case ctrl_d:
      if (line_.empty()) return Result::end_of_input;
      done_.swap(line_);
      columns_.clear();
      return Result::line;
    case del: erase_one(echo, column); return Result::more;
    case ctrl_u:
      while (!line_.empty()) erase_one(echo, column);
      return Result::more;
    case ctrl_w: {
      // Linux's word: what is no letter, digit or '_' before it goes too,
      // and the first such character after it ends it.
      bool seen_word = false;
      while (!line_.empty()) {
        const auto c = last_lead();
        // The kernel's ctype is Latin-1's: a UTF-8 lead byte of 0xC0 and
        // up is a letter to it, but for x and / (0xD7, 0xF7).
        const bool in_word = std::isalnum(c) != 0 || c == '_' || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
        if (in_word)
          seen_word = true;
        else if (seen_word)
          break;
        erase_one(echo, column);
      }
      return Result::more;
    }
    default: break;
  }
  if (line_.size() >= max_line) return Result::more;  // full: the byte is dropped
  if (!continuation(byte)) columns_.push_back(column);
  line_ += static_cast<char>(byte);
  std::string shown;
  if (is_control(byte) && byte != '\t') {
    shown = {'^', static_cast<char>(byte ^ 0x40)};  // the terminal's ECHOCTL
  } else {
    shown = static_cast<char>(byte);
  }
  column = column_after(shown, column);
  echo += shown;
  return Result::more;
}

}  // namespace platform::web

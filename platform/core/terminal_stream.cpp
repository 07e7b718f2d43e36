// The stream's bytes on a terminal, through a table made once from the charset.
#include "platform/core/terminal_stream.hpp"

namespace platform {

namespace {

// The bytes the screen writer gives a rule of their own: in the stream they
// do on the terminal what they do on the screen.
bool stream_control(std::uint8_t b) { return b == 7 || b == 8 || b == 10 || b == 13; }

}  // namespace

TerminalStreamText::TerminalStreamText(const TerminalCharset& charset) {
  for (int i = 0; i < 256; ++i) {
    const auto b = static_cast<std::uint8_t>(i);
    const bool as_is = (b >= 0x20 && b < 0x7F) || stream_control(b);
    changes_[b] = !as_is;
    shown_[b] = as_is ? std::string(1, static_cast<char>(b)) : std::string(charset.glyph(b));
  }
}

std::size_t TerminalStreamText::first_change(std::string_view bytes) const {
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (changes_[static_cast<std::uint8_t>(bytes[i])]) return i;
  return bytes.size();
}

void TerminalStreamText::append(std::string_view bytes, std::string& out) const {
  for (char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    if (changes_[b])
      out += shown_[b];
    else
      out += c;
  }
}

}  // namespace platform

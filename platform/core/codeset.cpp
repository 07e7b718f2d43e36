// Terminal character sets built from the code page 852 table.
#include "platform/core/codeset.hpp"

#include "platform/core/cp852.hpp"
#include "platform/core/utf8.hpp"

namespace platform {

namespace {

bool printable_ascii(char32_t c) { return c >= 0x20 && c <= 0x7E; }

// A byte of a single-byte codeset that shows a character: neither a C0 or C1
// control nor DEL.
bool shows_a_character(unsigned char b) { return (b >= 0x20 && b < 0x7F) || b >= 0xA0; }

}  // namespace

bool names_utf8(const std::string& codeset) {
  std::string s;
  for (char c : codeset)
    if (c != '-' && c != '_') s += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s == "utf8";
}

void TerminalCharset::Bytes::set(std::string_view s) {
  size = static_cast<std::uint8_t>(s.copy(bytes.data(), bytes.size()));
}

TerminalCharset::TerminalCharset() {
  for (int b = 0; b < 256; ++b) typed_[static_cast<std::size_t>(b)].set(std::string(1, static_cast<char>(b)));
}

TerminalCharset TerminalCharset::utf8() {
  TerminalCharset cs;
  cs.utf8_ = true;
  for (int b = 0; b < 256; ++b) {
    std::string g;
    append_utf8(cp852::glyph(static_cast<std::uint8_t>(b)), g);
    cs.glyphs_[static_cast<std::size_t>(b)].set(g);
  }
  return cs;
}

TerminalCharset TerminalCharset::ascii() {
  TerminalCharset cs;
  for (int b = 0; b < 256; ++b) {
    char32_t g = cp852::glyph(static_cast<std::uint8_t>(b));
    cs.glyphs_[static_cast<std::size_t>(b)].set(std::string(1, printable_ascii(g) ? static_cast<char>(g) : '?'));
  }
  return cs;
}

TerminalCharset TerminalCharset::single_byte(const std::array<char32_t, 256>& characters) {
  TerminalCharset cs = ascii();
  for (int b = 0; b < 256; ++b) {
    char32_t g = cp852::glyph(static_cast<std::uint8_t>(b));
    if (printable_ascii(g)) continue;
    // One byte, one cell: the first byte of the codeset that is this character.
    for (int x = 0; x < 256; ++x) {
      if (characters[static_cast<std::size_t>(x)] == g && shows_a_character(static_cast<unsigned char>(x))) {
        cs.glyphs_[static_cast<std::size_t>(b)].set(std::string(1, static_cast<char>(x)));
        break;
      }
    }
  }
  // A codeset with an upper half of its own (not ASCII, not a multibyte one):
  // its bytes become UTF-8, and one that is no character of its own (a C1
  // control) is dropped, as the decoder drops what it cannot use.
  std::array<std::string, 128> upper;
  bool any = false;
  for (int b = 0x80; b < 256; ++b) {
    char32_t c = characters[static_cast<std::size_t>(b)];
    if (c != 0 && shows_a_character(static_cast<unsigned char>(b))) {
      append_utf8(c, upper[static_cast<std::size_t>(b - 0x80)]);
      any = true;
    }
  }
  if (any)
    for (int b = 0x80; b < 256; ++b)
      cs.typed_[static_cast<std::size_t>(b)].set(upper[static_cast<std::size_t>(b - 0x80)]);
  return cs;
}

}  // namespace platform

// The terminal's character set: how it shows the screen's code page 852
// bytes and what the bytes it sends for typed characters are. Which set a
// terminal has is the host's to find out (on POSIX, the locale's codeset);
// this only describes one.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// True when `codeset` names UTF-8 ("UTF-8", "utf8", any case).
bool names_utf8(const std::string& codeset);

// How a terminal in a given codeset shows the screen's code page 852 bytes,
// and how the bytes it sends for typed characters reach the key decoder,
// which reads UTF-8. What the codeset lacks shows as '?'; no byte it is given
// to show is ever a control (C0, DEL or C1).
class TerminalCharset {
 public:
  static TerminalCharset utf8();
  // Printable ASCII only.
  static TerminalCharset ascii();
  // A single-byte codeset, given as the character each of its bytes is
  // (U+0000 for a byte that is none, or only part of a multibyte one): a
  // Latin-2 terminal shows and types the Polish letters. A byte shows a
  // screen byte only when it is no control (C0, DEL or C1). When no byte of
  // the upper half is a character of its own, typed bytes pass unchanged.
  static TerminalCharset single_byte(const std::array<char32_t, 256>& characters);

  // The bytes that show byte b of the screen.
  std::string_view glyph(std::uint8_t b) const { return glyphs_[b].view(); }

  // What byte b, as the terminal sent it, is to the key decoder: itself,
  // except that a single-byte codeset's upper half becomes the character in
  // UTF-8 (nothing when the codeset has no character there).
  std::string_view typed(std::uint8_t b) const { return typed_[b].view(); }

  bool is_utf8() const { return utf8_; }

 private:
  // A character's bytes (at most four in UTF-8), kept in place: the tables
  // are built at every start, and 512 strings were four pages to touch.
  struct Bytes {
    std::array<char, 4> bytes{};
    std::uint8_t size = 0;
    std::string_view view() const { return {bytes.data(), size}; }
    void set(std::string_view s);
  };
  std::array<Bytes, 256> glyphs_;
  std::array<Bytes, 256> typed_;
  bool utf8_ = false;

  TerminalCharset();  // bytes typed pass unchanged; no glyphs yet
};

}  // namespace platform

// The character set of the user's locale, as the C library reads it.
//
// The terminal's bytes are in this set: what the view writes and what the
// keyboard sends. It is asked of the C library (the LC_ALL, LC_CTYPE and LANG
// variables, locale aliases, LOCPATH), never guessed from the variables' text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The codeset's name as nl_langinfo(CODESET) gives it for the LC_CTYPE
// category of the environment's locale: "UTF-8", "ISO-8859-2", or
// "ANSI_X3.4-1968" (ASCII) for the C locale and for a locale the system does
// not have. Reads the environment afresh on every call; changes no global
// locale of the program.
std::string locale_codeset();

// True when locale_codeset() names UTF-8.
bool locale_is_utf8();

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
  // UTF-8, ASCII, or any single-byte codeset iconv can convert to (a Latin-2
  // terminal shows and types the Polish letters). A multibyte codeset other
  // than UTF-8 gets its ASCII part only.
  static TerminalCharset for_codeset(const std::string& codeset);
  // for_codeset(locale_codeset()).
  static TerminalCharset from_environment();

  // The bytes that show byte b of the screen.
  std::string_view glyph(std::uint8_t b) const { return glyphs_[b]; }

  // What byte b, as the terminal sent it, is to the key decoder: itself,
  // except that a single-byte codeset's upper half becomes the character in
  // UTF-8 (nothing when the codeset has no character there).
  std::string_view typed(std::uint8_t b) const { return typed_[b]; }

  bool is_utf8() const { return utf8_; }

 private:
  std::array<std::string, 256> glyphs_;
  std::array<std::string, 256> typed_;
  bool utf8_ = false;

  TerminalCharset();  // bytes typed pass unchanged; no glyphs yet
};

}  // namespace platform

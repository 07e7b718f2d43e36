// The locale's codeset through newlocale(), so the program's own locale (the
// C locale, which its number formats rely on) stays as it is.
#include "platform/posix/locale_codeset.hpp"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <array>

namespace platform {

std::string locale_codeset() {
  locale_t l = newlocale(LC_CTYPE_MASK, "", locale_t{});
  if (l == locale_t{}) {
    // A locale the system lacks: setlocale() would leave the C locale in force.
    l = newlocale(LC_CTYPE_MASK, "C", locale_t{});
    if (l == locale_t{}) return "ANSI_X3.4-1968";
  }
  std::string name = nl_langinfo_l(CODESET, l);
  freelocale(l);
  return name;
}

namespace {

// What iconv_open() returns when it has no such conversion.
const iconv_t no_conversion = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr): iconv's own value

// The character that byte `b` alone is in the conversion's codeset, or 0
// when it is none (a byte of a multibyte form, or no byte of the set).
char32_t character_of(iconv_t cd, unsigned char b) {
  char in_byte = static_cast<char>(b);
  char buffer[16];
  char* in_p = &in_byte;
  std::size_t in_left = 1;
  char* out_p = buffer;
  std::size_t out_left = sizeof buffer;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state for each byte
  if (iconv(cd, &in_p, &in_left, &out_p, &out_left) == static_cast<std::size_t>(-1) || in_left != 0) return 0;
  // A stateful codeset may owe bytes that end a shift sequence.
  if (iconv(cd, nullptr, nullptr, &out_p, &out_left) == static_cast<std::size_t>(-1)) return 0;
  if (out_p - buffer != 4) return 0;  // one character, or none
  auto byte = [&](int i) { return static_cast<char32_t>(static_cast<unsigned char>(buffer[i])); };
  return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

}  // namespace

TerminalCharset charset_for_codeset(const std::string& codeset) {
  if (names_utf8(codeset)) return TerminalCharset::utf8();
  // The C locale's: no character above 127, so the table iconv would give
  // (768 calls, a tenth of a start) is plain ASCII's.
  if (codeset == "ANSI_X3.4-1968" || codeset == "ASCII" || codeset == "US-ASCII") return TerminalCharset::ascii();
  iconv_t cd = iconv_open("UTF-32LE", codeset.c_str());
  if (cd == no_conversion) return TerminalCharset::ascii();
  std::array<char32_t, 256> characters{};
  for (int b = 0; b < 256; ++b)
    characters[static_cast<std::size_t>(b)] = character_of(cd, static_cast<unsigned char>(b));
  iconv_close(cd);
  return TerminalCharset::single_byte(characters);
}

}  // namespace platform

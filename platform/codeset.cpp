// The locale's codeset through newlocale(), so the program's own locale (the
// C locale, which its number formats rely on) stays as it is.
#include "platform/codeset.hpp"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include "platform/cp852.hpp"
#include "platform/utf8.hpp"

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

bool names_utf8(const std::string& codeset) {
  std::string s;
  for (char c : codeset)
    if (c != '-' && c != '_') s += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s == "utf8";
}

bool locale_is_utf8() { return names_utf8(locale_codeset()); }

namespace {

bool printable_ascii(char32_t c) { return c >= 0x20 && c <= 0x7E; }

// What iconv_open() returns when it has no such conversion.
const iconv_t no_conversion = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr): iconv's own value

// One conversion with iconv; false when any of `in` does not convert.
bool convert(iconv_t cd, const std::string& in, std::string& out) {
  char buffer[16];
  char* in_p = const_cast<char*>(in.data());
  std::size_t in_left = in.size();
  char* out_p = buffer;
  std::size_t out_left = sizeof buffer;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state for each character
  if (iconv(cd, &in_p, &in_left, &out_p, &out_left) == static_cast<std::size_t>(-1) || in_left != 0) return false;
  // A stateful codeset may owe bytes that end a shift sequence.
  if (iconv(cd, nullptr, nullptr, &out_p, &out_left) == static_cast<std::size_t>(-1)) return false;
  out.assign(buffer, static_cast<std::size_t>(out_p - buffer));
  return true;
}

// A byte of a single-byte codeset that shows a character: neither a C0 or C1
// control nor DEL.
bool shows_a_character(unsigned char b) { return (b >= 0x20 && b < 0x7F) || b >= 0xA0; }

}  // namespace

TerminalCharset::TerminalCharset() {
  for (int b = 0; b < 256; ++b) typed_[static_cast<std::size_t>(b)] = std::string(1, static_cast<char>(b));
}

TerminalCharset TerminalCharset::utf8() {
  TerminalCharset cs;
  cs.utf8_ = true;
  for (int b = 0; b < 256; ++b)
    append_utf8(cp852::glyph(static_cast<std::uint8_t>(b)), cs.glyphs_[static_cast<std::size_t>(b)]);
  return cs;
}

TerminalCharset TerminalCharset::ascii() {
  TerminalCharset cs;
  for (int b = 0; b < 256; ++b) {
    char32_t g = cp852::glyph(static_cast<std::uint8_t>(b));
    cs.glyphs_[static_cast<std::size_t>(b)] = std::string(1, printable_ascii(g) ? static_cast<char>(g) : '?');
  }
  return cs;
}

TerminalCharset TerminalCharset::for_codeset(const std::string& codeset) {
  if (names_utf8(codeset)) return utf8();
  TerminalCharset cs = ascii();
  iconv_t to_terminal = iconv_open(codeset.c_str(), "UTF-8");
  iconv_t from_terminal = iconv_open("UTF-8", codeset.c_str());
  if (to_terminal != no_conversion) {
    for (int b = 0; b < 256; ++b) {
      char32_t g = cp852::glyph(static_cast<std::uint8_t>(b));
      if (printable_ascii(g)) continue;
      std::string in, out;
      append_utf8(g, in);
      // One byte, one cell: a multibyte form might be drawn wide.
      if (convert(to_terminal, in, out) && out.size() == 1 && shows_a_character(static_cast<unsigned char>(out[0])))
        cs.glyphs_[static_cast<std::size_t>(b)] = out;
    }
    iconv_close(to_terminal);
  }
  if (from_terminal != no_conversion) {
    // A codeset with an upper half of its own (not ASCII, not a multibyte
    // one): its bytes become UTF-8, and one that is no character of its own
    // (a C1 control) is dropped, as the decoder drops what it cannot use.
    std::array<std::string, 128> upper;
    bool any = false;
    for (int b = 0x80; b < 256; ++b) {
      std::string out;
      if (shows_a_character(static_cast<unsigned char>(b)) &&
          convert(from_terminal, std::string(1, static_cast<char>(b)), out)) {
        upper[static_cast<std::size_t>(b - 0x80)] = out;
        any = true;
      }
    }
    if (any)
      for (int b = 0x80; b < 256; ++b)
        cs.typed_[static_cast<std::size_t>(b)] = upper[static_cast<std::size_t>(b - 0x80)];
    iconv_close(from_terminal);
  }
  return cs;
}

TerminalCharset TerminalCharset::from_environment() { return for_codeset(locale_codeset()); }

}  // namespace platform

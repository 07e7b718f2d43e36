// The byte stream as a terminal that cannot move its cursor gets it: the
// stream's own controls and printable ASCII as they are, every other byte as
// the terminal's charset shows it, and never a control byte of the data.
#include "platform/core/terminal_stream.hpp"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "platform/core/codeset.hpp"
#include "platform/core/utf8.hpp"
#include "platform/posix/locale_codeset.hpp"

namespace platform {
namespace {

struct Charset {
  const char* name;
  TerminalCharset charset;
};

std::vector<Charset> charsets() {
  std::vector<Charset> all = {{"UTF-8", TerminalCharset::utf8()}, {"ASCII", TerminalCharset::ascii()}};
#ifdef TESTS_CROSS_COMPILED
  // The cross libraries run under qemu-user may come without iconv's modules.
  iconv_t cd = iconv_open("ISO-8859-2", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return all;
  iconv_close(cd);
#endif
  all.push_back({"ISO-8859-2", charset_for_codeset("ISO-8859-2")});
  return all;
}

std::string shown(const TerminalStreamText& text, std::string_view bytes) {
  std::string out;
  text.append(bytes, out);
  return out;
}

// The characters of `out` (UTF-8, or one byte each), none of which may be a
// control other than bell, backspace, LF and CR.
void expect_no_raw_control(const std::string& out, bool utf8, int from) {
  std::vector<char32_t> chars;
  if (utf8) {
    Utf8Decoder d;
    for (char c : out) {
      const auto b = static_cast<std::uint8_t>(c);
      const int got = d.pending() && Utf8Decoder::continues(b) ? d.next(b) : d.start(b);
      if (got == Utf8Decoder::invalid) ADD_FAILURE() << "no UTF-8 for byte " << from;
      if (got >= 0) chars.push_back(static_cast<char32_t>(got));
    }
  } else {
    for (char c : out) chars.push_back(static_cast<std::uint8_t>(c));
  }
  for (char32_t c : chars) {
    const bool stream_control = c == 7 || c == 8 || c == 10 || c == 13;
    EXPECT_TRUE(stream_control || (c >= 0x20 && c < 0x7F) || c >= 0xA0)
        << "byte " << from << " shows as U+" << std::hex << static_cast<unsigned>(c);
  }
}

TEST(TerminalStreamText, NoByteReachesTheTerminalAsAControlOfItsOwn) {
  for (const Charset& cs : charsets()) {
    SCOPED_TRACE(cs.name);
    const TerminalStreamText text(cs.charset);
    for (int i = 0; i < 256; ++i) {
      const auto b = static_cast<std::uint8_t>(i);
      const std::string out = shown(text, std::string(1, static_cast<char>(b)));
      const bool as_is = (b >= 0x20 && b < 0x7F) || b == 7 || b == 8 || b == 10 || b == 13;
      EXPECT_EQ(text.changes(b), !as_is) << i;
      EXPECT_EQ(out, as_is ? std::string(1, static_cast<char>(b)) : std::string(cs.charset.glyph(b))) << i;
      expect_no_raw_control(out, cs.charset.is_utf8(), i);
    }
  }
}

// Letters as the charset has them, '?' where it lacks them; the line ends,
// the backspace erase and the bell keep their meaning.
TEST(TerminalStreamText, ShowsLettersAsTheCharsetHasThem) {
  // 'x', then ł, DEL, ESC and a box corner in code page 852, then a line end,
  // an erased character and the bell.
  const std::string stream = "x\x88\x7f\x1b\xC9\r\n\b \b\a";
  const std::string tail = "\r\n\b \b\a";
  for (const Charset& cs : charsets()) {
    SCOPED_TRACE(cs.name);
    const std::string want = std::string(cs.name) == "UTF-8"        ? "x\u0142\u2302\u2190\u2554" + tail
                             : std::string(cs.name) == "ISO-8859-2" ? "x\xB3???" + tail
                                                                    : "x????" + tail;
    const TerminalStreamText text(cs.charset);
    EXPECT_EQ(shown(text, stream), want);
    EXPECT_EQ(text.first_change(stream), 1u);
    EXPECT_EQ(text.first_change(tail), tail.size());
  }
}

// The byte stream's scan for the first byte that UTF-8 changes, a word at a
// time: every length and every place of that byte (or none), from every
// alignment, and every high byte value.
TEST(AsciiPrefix, FindsTheFirstByteAtOrAbove0x80) {
  std::string buffer(200, 'a');
  for (std::size_t offset = 0; offset < 8; ++offset) {
    for (std::size_t length = 0; length <= 80; ++length) {
      const char* bytes = buffer.data() + offset;
      EXPECT_EQ(ascii_prefix(bytes, length), length) << offset << " " << length;
      for (std::size_t at = 0; at < length; ++at) {
        for (int high : {0x80, 0xA5, 0xFF}) {
          buffer[offset + at] = static_cast<char>(high);
          buffer[offset + length] = static_cast<char>(0xFF);  // past the end: never looked at
          EXPECT_EQ(ascii_prefix(bytes, length), at) << offset << " " << length << " " << high;
          buffer[offset + at] = '\x7F';
          buffer[offset + length] = 'a';
        }
      }
    }
  }
}

// The C locale's codeset is taken as plain ASCII without asking iconv: the
// same glyphs and typed bytes as iconv's table for ASCII under another name.
TEST(CharsetForCodeset, AsciiWithoutIconvIsWhatIconvGives) {
  const TerminalCharset by_iconv = charset_for_codeset("ISO646-US");
  for (const char* name : {"ANSI_X3.4-1968", "ASCII", "US-ASCII"}) {
    const TerminalCharset cs = charset_for_codeset(name);
    for (int b = 0; b < 256; ++b) {
      const auto byte = static_cast<std::uint8_t>(b);
      EXPECT_EQ(cs.glyph(byte), by_iconv.glyph(byte)) << name << " " << b;
      EXPECT_EQ(cs.typed(byte), by_iconv.typed(byte)) << name << " " << b;
    }
  }
}

}  // namespace
}  // namespace platform

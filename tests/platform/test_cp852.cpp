// The code page 852 table against the C library's iconv, asked at test time,
// and the Polish letters the programs' users type.
#include "platform/cp852.hpp"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>

namespace platform {
namespace {

// iconv's answer for one byte of IBM852, or -1.
long iconv_unicode(unsigned char byte) {
  iconv_t cd = iconv_open("UTF-32LE", "IBM852");
  if (cd == reinterpret_cast<iconv_t>(-1)) return -2;
  char in[1] = {static_cast<char>(byte)};
  unsigned char out[4];
  char* ip = in;
  char* op = reinterpret_cast<char*>(out);
  std::size_t il = 1, ol = 4;
  std::size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1) || ol != 0) return -1;
  unsigned long v = out[0] | static_cast<unsigned long>(out[1]) << 8 | static_cast<unsigned long>(out[2]) << 16 |
                    static_cast<unsigned long>(out[3]) << 24;
  return static_cast<long>(v);
}

TEST(Cp852, EveryByteIsWhatIconvSays) {
  iconv_t probe = iconv_open("UTF-32LE", "IBM852");
  if (probe == reinterpret_cast<iconv_t>(-1)) {
#ifdef CP852_TEST_EMULATED
    // The target's C library under an emulator finds no converter modules;
    // the table itself came from the build host's iconv, checked natively.
    GTEST_SKIP() << "no IBM852 converter for the emulated target";
#else
    FAIL() << "iconv has no IBM852 converter";
#endif
  }
  iconv_close(probe);
  for (int b = 0; b < 256; ++b)
    EXPECT_EQ(static_cast<long>(cp852::to_unicode(static_cast<std::uint8_t>(b))),
              iconv_unicode(static_cast<unsigned char>(b)))
        << "byte " << b;
}

TEST(Cp852, EveryCharacterMapsBackToItsByte) {
  for (int b = 0x20; b < 256; ++b) {
    if (b == 0x7F) continue;
    EXPECT_EQ(cp852::from_unicode(cp852::to_unicode(static_cast<std::uint8_t>(b))), b) << "byte " << b;
  }
}

TEST(Cp852, ControlsAndForeignCharactersHaveNoByte) {
  for (char32_t c : {U'\0', U'\x1b', U'\x7f', U'\u0080', U'\u009b', U'\u20ac', U'\U0001F600', U'\u00e6'})
    EXPECT_EQ(cp852::from_unicode(c), -1) << static_cast<unsigned long>(c);
}

TEST(Cp852, PolishLetters) {
  struct Letter {
    const char* utf8;
    int byte;
  };
  const Letter letters[] = {
      {"ą", 0xA5}, {"ć", 0x86}, {"ę", 0xA9}, {"ł", 0x88}, {"ń", 0xE4}, {"ó", 0xA2}, {"ś", 0x98},
      {"ź", 0xAB}, {"ż", 0xBE}, {"Ą", 0xA4}, {"Ć", 0x8F}, {"Ę", 0xA8}, {"Ł", 0x9D}, {"Ń", 0xE3},
      {"Ó", 0xE0}, {"Ś", 0x97}, {"Ź", 0x8D}, {"Ż", 0xBD},
  };
  for (const Letter& l : letters) {
    // Two-byte UTF-8: 110xxxxx 10xxxxxx.
    const auto* u = reinterpret_cast<const unsigned char*>(l.utf8);
    ASSERT_EQ(std::strlen(l.utf8), 2u);
    char32_t c = static_cast<char32_t>((u[0] & 0x1F) << 6 | (u[1] & 0x3F));
    EXPECT_EQ(cp852::from_unicode(c), l.byte) << l.utf8;
    EXPECT_EQ(cp852::glyph(static_cast<std::uint8_t>(l.byte)), c) << l.utf8;
  }
}

TEST(Cp852, GlyphsAreNeverControls) {
  for (int b = 0; b < 256; ++b) {
    char32_t g = cp852::glyph(static_cast<std::uint8_t>(b));
    EXPECT_FALSE(g < 0x20 || (g >= 0x7F && g < 0xA0)) << "byte " << b;
  }
  EXPECT_EQ(cp852::glyph('A'), U'A');
}

}  // namespace
}  // namespace platform

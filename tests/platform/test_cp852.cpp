// The code page 852 table as the user meets it: the Polish letters typed and
// shown, the box and block characters both ways, and the ways a table made
// by the generator could come out wrong (a shift, a swapped byte order,
// duplicates, control codes where characters belong).
#include "platform/core/cp852.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string_view>

#include "platform/core/utf8.hpp"

namespace platform {
namespace {

// The one character `s` holds in UTF-8.
char32_t decode_utf8(std::string_view s) {
  Utf8Decoder d;
  int got = Utf8Decoder::invalid;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(s[i]);
    if (i > 0 && !(d.pending() && Utf8Decoder::continues(byte))) {
      ADD_FAILURE() << "more than one character: " << s;
      return 0;
    }
    got = i == 0 ? d.start(byte) : d.next(byte);
  }
  EXPECT_GE(got, 0) << "not one UTF-8 character: " << s;
  return static_cast<char32_t>(got);
}

struct Character {
  const char* utf8;
  int byte;
};

// Each character is its byte, and the byte shows as it, both ways.
void expect_both_ways(const Character& ch) {
  const char32_t c = decode_utf8(ch.utf8);
  const auto b = static_cast<std::uint8_t>(ch.byte);
  EXPECT_EQ(cp852::from_unicode(c), ch.byte) << ch.utf8;
  EXPECT_EQ(cp852::to_unicode(b), c) << ch.utf8;
  EXPECT_EQ(cp852::glyph(b), c) << ch.utf8;
}

TEST(Cp852, BoxAndBlockCharacters) {
  const Character box[] = {
      {"─", 0xC4}, {"│", 0xB3}, {"┌", 0xDA}, {"┐", 0xBF}, {"└", 0xC0}, {"┘", 0xD9}, {"├", 0xC3},
      {"┤", 0xB4}, {"┬", 0xC2}, {"┴", 0xC1}, {"┼", 0xC5}, {"═", 0xCD}, {"║", 0xBA}, {"╔", 0xC9},
      {"╗", 0xBB}, {"╚", 0xC8}, {"╝", 0xBC}, {"╠", 0xCC}, {"╣", 0xB9}, {"╦", 0xCB}, {"╩", 0xCA},
      {"╬", 0xCE}, {"░", 0xB0}, {"▒", 0xB1}, {"▓", 0xB2}, {"█", 0xDB}, {"▄", 0xDC}, {"▀", 0xDF},
  };
  for (const Character& ch : box) expect_both_ways(ch);
}

TEST(Cp852, OtherCharactersOfTheCodePage) {
  // Neighbouring languages' letters, and the signs that are easy to get wrong.
  const Character others[] = {
      {"é", 0x82}, {"ä", 0x84}, {"ö", 0x94}, {"ü", 0x81},      {"ß", 0xE1},      {"Á", 0xB5}, {"ř", 0xFD}, {"š", 0xE7},
      {"ů", 0x85}, {"ő", 0x8B}, {"ű", 0xFB}, {"\u00A0", 0xFF}, {"\u00AD", 0xF0}, {"˙", 0xFA}, {"¤", 0xCF},
  };
  for (const Character& ch : others) expect_both_ways(ch);
}

TEST(Cp852, LowerHalfIsAsciiAndUpperHalfHoldsEachCharacterOnce) {
  // Bytes below 128 are ASCII, control codes included.
  for (int b = 0; b < 128; ++b)
    EXPECT_EQ(cp852::to_unicode(static_cast<std::uint8_t>(b)), static_cast<char32_t>(b)) << "byte " << b;
  // Above: 128 different printable characters of the Basic Multilingual Plane
  // (no ASCII, no C1 control, nothing a swapped byte order would give).
  std::set<char32_t> seen;
  for (int b = 128; b < 256; ++b) {
    const char32_t c = cp852::to_unicode(static_cast<std::uint8_t>(b));
    EXPECT_GE(c, U'\u00A0') << "byte " << b;
    EXPECT_LE(c, U'\uFFFF') << "byte " << b;
    EXPECT_TRUE(seen.insert(c).second) << "byte " << b << " repeats a character";
  }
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
      {"ą", 0xA5}, {"ć", 0x86}, {"ę", 0xA9}, {"ł", 0x88}, {"ń", 0xE4}, {"ó", 0xA2},
      {"ś", 0x98}, {"ź", 0xAB}, {"ż", 0xBE}, {"Ą", 0xA4}, {"Ć", 0x8F}, {"Ę", 0xA8},
      {"Ł", 0x9D}, {"Ń", 0xE3}, {"Ó", 0xE0}, {"Ś", 0x97}, {"Ź", 0x8D}, {"Ż", 0xBD},
  };
  for (const Letter& l : letters) {
    const char32_t c = decode_utf8(l.utf8);
    EXPECT_EQ(cp852::from_unicode(c), l.byte) << l.utf8;
    EXPECT_EQ(cp852::to_unicode(static_cast<std::uint8_t>(l.byte)), c) << l.utf8;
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

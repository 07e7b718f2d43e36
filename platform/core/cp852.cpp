// Code page 852 lookups on the table generated from iconv.
#include "platform/core/cp852.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/core/cp852_table.inc"

namespace platform::cp852 {

namespace {

// What the screen shows for the control codes cannot come from iconv: a code
// page defines bytes 0-31 and 127 as the ASCII controls (iconv's CP852 and
// CP437 both give U+0000-U+001F and U+007F), while the pictures on screen
// come from the PC's character generator, the same in every code page. So
// these 33 are listed here, as that generator draws them (byte 0 shows as a
// blank).
// clang-format off
constexpr char32_t control_glyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
// clang-format on
constexpr char32_t delete_glyph = 0x2302;  // byte 127, a small house

// (character, byte) for the upper half, sorted by character.
using Pair = std::pair<char32_t, std::uint8_t>;
constexpr std::array<Pair, 128> make_reverse() {
  std::array<Pair, 128> r{};
  for (int b = 128; b < 256; ++b)
    r[static_cast<std::size_t>(b - 128)] = {cp852_to_unicode[b], static_cast<std::uint8_t>(b)};
  std::sort(r.begin(), r.end());
  return r;
}
constexpr std::array<Pair, 128> reverse = make_reverse();

}  // namespace

char32_t to_unicode(std::uint8_t b) { return cp852_to_unicode[b]; }

int from_unicode(char32_t c) {
  if (c < 0x80) return c >= 0x20 && c != 0x7F ? static_cast<int>(c) : -1;
  auto it = std::lower_bound(reverse.begin(), reverse.end(), Pair{c, 0});
  return it != reverse.end() && it->first == c ? it->second : -1;
}

char32_t glyph(std::uint8_t b) {
  if (b < 0x20) return control_glyphs[b];
  if (b == 0x7F) return delete_glyph;
  return cp852_to_unicode[b];
}

}  // namespace platform::cp852

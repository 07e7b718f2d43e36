// Code page 852 (Central European), the character set of the screen model's
// bytes and of the keys the console delivers: Polish letters are one byte each.
// The table comes from iconv at build time (see cp852_table.cmake).
#pragma once

#include <cstdint>

namespace platform::cp852 {

// The Unicode character byte b stands for (bytes below 128 are ASCII,
// control codes included).
char32_t to_unicode(std::uint8_t b);

// The byte that stands for Unicode character c, or -1 when code page 852 has
// none. Control characters (below 32, and 127) have none: they are not
// characters a key types.
int from_unicode(char32_t c);

// What the screen shows for byte b: its character, or for the control codes
// (0-31, 127) the picture the PC's character generator draws for them, so no
// control code ever reaches a terminal from the model.
char32_t glyph(std::uint8_t b);

}  // namespace platform::cp852

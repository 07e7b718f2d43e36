// A key press as the PC keyboard delivers it.
//
// A key with a character code (letters, digits, Enter, Esc, Ctrl with a letter)
// is that code. A key without one (cursor keys, function keys, Alt with a
// letter) is a two-code key: code 0 followed by a second code, the key's PC
// scan code; programs that read such a key see 0 first and the second code on
// the next read.
#pragma once

#include <cstdint>

namespace platform {

struct Key {
  std::uint8_t code = 0;    // character code; 0 for a key without one
  std::uint8_t second = 0;  // the second code when code is 0
  bool operator==(const Key&) const = default;
};

inline constexpr Key char_key(std::uint8_t code) { return Key{code, 0}; }
inline constexpr Key two_code_key(std::uint8_t second) { return Key{0, second}; }

// What a blocking key read brought.
enum class KeyRead {
  key,    // a key press
  brk,    // the break key (the terminal's interrupt) arrived while waiting
  ended,  // the keyboard's input has ended (a pipe or file ran out)
};

// Second codes of the PC keyboard for the keys a terminal can send.
namespace scan {
inline constexpr std::uint8_t f1 = 0x3B, f2 = 0x3C, f3 = 0x3D, f4 = 0x3E, f5 = 0x3F, f6 = 0x40, f7 = 0x41, f8 = 0x42,
                              f9 = 0x43, f10 = 0x44, f11 = 0x85, f12 = 0x86;
inline constexpr std::uint8_t home = 0x47, up = 0x48, page_up = 0x49, left = 0x4B, right = 0x4D, end = 0x4F,
                              down = 0x50, page_down = 0x51, insert = 0x52, del = 0x53;
}  // namespace scan

}  // namespace platform

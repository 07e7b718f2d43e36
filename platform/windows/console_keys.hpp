// A console key event as the PC keyboard would have given it.
//
// The console reports each key as a virtual-key code, the character it types
// (UTF-16) and the modifier keys held. The mapping gives the PC's keys: a
// character code page 852 holds is its byte; a key without a character is
// code 0 and its PC scan code. The codes are the key decoder's: each key
// event becomes the bytes an xterm sends for that key and passes through a
// KeyDecoder, so a key has one code whichever host reads it.
//
// Portable code on purpose (no Windows header), so that its table test runs
// on every build; the values below are the console API's.
#pragma once

#include <cstdint>

#include "platform/core/key_decoder.hpp"

namespace platform::windows_keys {

// The virtual-key codes the mapping looks at.
namespace vk {
inline constexpr std::uint16_t back = 0x08, tab = 0x09, clear = 0x0C, enter = 0x0D, shift = 0x10, control = 0x11,
                               menu = 0x12, escape = 0x1B, space = 0x20, page_up = 0x21, page_down = 0x22, end = 0x23,
                               home = 0x24, left = 0x25, up = 0x26, right = 0x27, down = 0x28, insert = 0x2D,
                               del = 0x2E, digit_2 = 0x32, f1 = 0x70, f12 = 0x7B;
}  // namespace vk

// The dwControlKeyState bits.
namespace state {
inline constexpr std::uint32_t right_alt = 0x0001, left_alt = 0x0002, right_ctrl = 0x0004, left_ctrl = 0x0008,
                               shift = 0x0010, num_lock = 0x0020, enhanced = 0x0100;
}  // namespace state

// The fields of a KEY_EVENT_RECORD the mapping needs.
struct KeyEvent {
  bool down = true;
  std::uint16_t virtual_key = 0;
  char16_t character = 0;  // uChar.UnicodeChar
  std::uint32_t modifiers = 0;
};

// The PC keys one press (or, for an Alt+keypad character, one release) of
// the event gives: none for a modifier key, a release, or a character code
// page 852 lacks; one or two otherwise (Esc is one key, never the start of a
// sequence).
KeyDecoder::Step map_key_event(const KeyEvent& event);

}  // namespace platform::windows_keys

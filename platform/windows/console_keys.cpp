#include "platform/windows/console_keys.hpp"

#include <string>

#include "platform/core/utf8.hpp"

namespace platform::windows_keys {

namespace {

// xterm's modifier parameter: 1 plus Shift 1, Alt 2, Ctrl 4.
int xterm_modifier(std::uint32_t modifiers) {
  int m = 1;
  if (modifiers & state::shift) m += 1;
  if (modifiers & (state::left_alt | state::right_alt)) m += 2;
  if (modifiers & (state::left_ctrl | state::right_ctrl)) m += 4;
  return m;
}

// What an xterm sends for a key without a character, or "" for none.
std::string xterm_sequence(std::uint16_t key, int modifier) {
  const std::string m = modifier > 1 ? ";" + std::to_string(modifier) : "";
  auto letter = [&](char c) { return modifier > 1 ? "\x1b[1" + m + c : std::string("\x1b[") + c; };
  auto tilde = [&](int n) { return "\x1b[" + std::to_string(n) + m + "~"; };
  switch (key) {
    case vk::up: return letter('A');
    case vk::down: return letter('B');
    case vk::right: return letter('C');
    case vk::left: return letter('D');
    case vk::home: return letter('H');
    case vk::end: return letter('F');
    case vk::insert: return tilde(2);
    case vk::del: return tilde(3);
    case vk::page_up: return tilde(5);
    case vk::page_down: return tilde(6);
    default: break;
  }
  if (key >= vk::f1 && key <= vk::f1 + 3) {
    const char c = static_cast<char>('P' + (key - vk::f1));
    return modifier > 1 ? "\x1b[1" + m + c : std::string("\x1bO") + c;
  }
  if (key > vk::f1 + 3 && key <= vk::f12) {
    static constexpr int numbers[] = {15, 17, 18, 19, 20, 21, 23, 24};  // F5..F12
    return tilde(numbers[key - vk::f1 - 4]);
  }
  return "";
}

KeyDecoder::Step decode(const std::string& bytes) {
  KeyDecoder decoder;
  KeyDecoder::Step out;
  auto take = [&out](const KeyDecoder::Step& step) {
    for (int i = 0; i < step.count && out.count < 2; ++i) out.keys[out.count++] = step.keys[i];
    out.ignored = out.ignored || step.ignored;
  };
  for (char c : bytes) take(decoder.feed(static_cast<std::uint8_t>(c)));
  // Nothing follows this key: an Esc (or Alt with a key that also opens a
  // sequence) is complete, as the decoder learns from its timeout.
  if (decoder.mid_sequence()) take(decoder.timeout());
  return out;
}

bool is_modifier(std::uint16_t key) { return key == vk::shift || key == vk::control || key == vk::menu; }

}  // namespace

KeyDecoder::Step map_key_event(const KeyEvent& event) {
  const char16_t ch = event.character;
  const bool alt = (event.modifiers & (state::left_alt | state::right_alt)) != 0;
  const bool ctrl = (event.modifiers & (state::left_ctrl | state::right_ctrl)) != 0;
  // AltGr is Right Alt with Left Ctrl: the character it types, as any other.
  const bool alt_gr = (event.modifiers & state::right_alt) && (event.modifiers & state::left_ctrl);
  if (!event.down) {
    // Alt with keypad digits types its character when Alt is let go.
    if (event.virtual_key == vk::menu && ch != 0) return map_key_event(KeyEvent{true, 0, ch, 0});
    return {};
  }
  if (ch >= 0xD800 && ch <= 0xDFFF) {
    KeyDecoder::Step none;
    none.ignored = true;  // half a character beyond code page 852
    return none;
  }
  if (const std::string seq = xterm_sequence(event.virtual_key, xterm_modifier(event.modifiers)); !seq.empty()) {
    // With Num Lock on, the keypad's digit keys type digits (ch is set).
    if (ch == 0 || (event.modifiers & state::enhanced) || ch < 0x20) return decode(seq);
  }
  if (event.virtual_key == vk::tab && ch == '\t' && (event.modifiers & state::shift) && !alt && !ctrl)
    return decode("\x1b[Z");
  if (event.virtual_key == vk::digit_2 && ctrl && ch == 0) return decode(std::string(1, '\0'));
  if (ch == 0) {
    // Ctrl with Alt and a letter types nothing; the PC gives Alt's code.
    if (alt && !is_modifier(event.virtual_key) && event.virtual_key >= 'A' && event.virtual_key <= 'Z')
      return decode("\x1b" + std::string(1, static_cast<char>(event.virtual_key - 'A' + 'a')));
    return {};
  }
  std::string bytes;
  if (alt && !alt_gr && ch < 0x80) {
    if (ch == '\r' || ch == '\t' || ch == 8 || ch > ' ') bytes += '\x1b';
    // Alt-Backspace: the decoder knows the sequence by DEL.
    if (ch == 8) {
      bytes += '\x7f';
      return decode(bytes);
    }
  }
  append_utf8(ch, bytes);
  return decode(bytes);
}

}  // namespace platform::windows_keys

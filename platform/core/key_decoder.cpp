// The key decoder's state machine and the PC's scan codes for the keys a
// terminal can send.
#include "platform/core/key_decoder.hpp"

#include <cstring>

#include "platform/core/cp852.hpp"

namespace platform {

namespace {

// ---- PC scan codes ----

// Keys without a character code, with their second code plain and with Shift,
// Ctrl and Alt (with several held, Alt's code wins over Ctrl's over Shift's).
struct SecondCodes {
  std::uint8_t plain, shift, ctrl, alt;
};

// clang-format off
enum Named : std::uint8_t {
  k_none, k_up, k_down, k_right, k_left, k_home, k_end, k_insert, k_delete, k_page_up,
  k_page_down, k_f1, k_f2, k_f3, k_f4, k_f5, k_f6, k_f7, k_f8, k_f9, k_f10, k_f11, k_f12,
};
// clang-format on

// clang-format off
constexpr SecondCodes second_codes[] = {
    {0, 0, 0, 0},                                                   // k_none
    {scan::up, scan::up, 0x8D, 0x98},                               // k_up
    {scan::down, scan::down, 0x91, 0xA0},                           // k_down
    {scan::right, scan::right, 0x74, 0x9D},                         // k_right
    {scan::left, scan::left, 0x73, 0x9B},                           // k_left
    {scan::home, scan::home, 0x77, 0x97},                           // k_home
    {scan::end, scan::end, 0x75, 0x9F},                             // k_end
    {scan::insert, scan::insert, 0x92, 0xA2},                       // k_insert
    {scan::del, scan::del, 0x93, 0xA3},                             // k_delete
    {scan::page_up, scan::page_up, 0x84, 0x99},                     // k_page_up
    {scan::page_down, scan::page_down, 0x76, 0xA1},                 // k_page_down
    {scan::f1, 0x54, 0x5E, 0x68}, {scan::f2, 0x55, 0x5F, 0x69},     // F1, F2
    {scan::f3, 0x56, 0x60, 0x6A}, {scan::f4, 0x57, 0x61, 0x6B},     // F3, F4
    {scan::f5, 0x58, 0x62, 0x6C}, {scan::f6, 0x59, 0x63, 0x6D},     // F5, F6
    {scan::f7, 0x5A, 0x64, 0x6E}, {scan::f8, 0x5B, 0x65, 0x6F},     // F7, F8
    {scan::f9, 0x5C, 0x66, 0x70}, {scan::f10, 0x5D, 0x67, 0x71},    // F9, F10
    {scan::f11, 0x87, 0x89, 0x8B}, {scan::f12, 0x88, 0x8A, 0x8C},   // F11, F12
};
// clang-format on

constexpr std::uint8_t shift_tab = 0x0F;
constexpr std::uint8_t alt_backspace = 0x0E, alt_enter = 0x1C, alt_tab = 0xA5;

// Modifier bits as xterm encodes them (parameter value - 1).
constexpr int mod_shift = 1, mod_alt = 2, mod_ctrl = 4, mod_meta = 8;

Key two_code(Named key, int modifiers) {
  const SecondCodes& e = second_codes[key];
  if (modifiers & (mod_alt | mod_meta)) return two_code_key(e.alt);
  if (modifiers & mod_ctrl) return two_code_key(e.ctrl);
  if (modifiers & mod_shift) return two_code_key(e.shift);
  return two_code_key(e.plain);
}

// The key named by the number of a VT220-style sequence ESC [ n ~.
// 1 and 4 are the Linux console's Home and End, 7 and 8 rxvt's.
// rxvt and the Linux console send Shift-F3..F10 as 25..34 (Shift-F1 and F2
// coincide with F11 and F12).
Named tilde_key(int n, int& modifiers) {
  switch (n) {
    case 1:
    case 7: return k_home;
    case 2: return k_insert;
    case 3: return k_delete;
    case 4:
    case 8: return k_end;
    case 5: return k_page_up;
    case 6: return k_page_down;
    case 11: return k_f1;
    case 12: return k_f2;
    case 13: return k_f3;
    case 14: return k_f4;
    case 15: return k_f5;
    case 17: return k_f6;
    case 18: return k_f7;
    case 19: return k_f8;
    case 20: return k_f9;
    case 21: return k_f10;
    case 23: return k_f11;
    case 24: return k_f12;
    default: break;
  }
  static constexpr int shifted[] = {25, 26, 28, 29, 31, 32, 33, 34};
  for (int i = 0; i < 8; ++i)
    if (n == shifted[i]) {
      modifiers |= mod_shift;
      return static_cast<Named>(k_f3 + i);
    }
  return k_none;
}

// The key named by the final letter of ESC [ 1 ; m X or ESC O X.
Named letter_key(std::uint8_t final_byte) {
  switch (final_byte) {
    case 'A': return k_up;
    case 'B': return k_down;
    case 'C': return k_right;
    case 'D': return k_left;
    case 'H': return k_home;
    case 'F': return k_end;
    case 'P': return k_f1;
    case 'Q': return k_f2;
    case 'R': return k_f3;
    case 'S': return k_f4;
    default: return k_none;
  }
}

// rxvt's lower-case arrows: Shift with ESC [, Ctrl with ESC O.
Named rxvt_arrow(std::uint8_t final_byte) {
  switch (final_byte) {
    case 'a': return k_up;
    case 'b': return k_down;
    case 'c': return k_right;
    case 'd': return k_left;
    default: return k_none;
  }
}

// Alt with a printable ASCII key: the PC's second code for the key that
// types it on a US keyboard (Shift does not change an Alt key's code), or 0.
std::uint8_t alt_code(std::uint8_t c) {
  static constexpr char rows[3][11] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static constexpr std::uint8_t row_start[3] = {0x10, 0x1E, 0x2C};
  static constexpr char shifted[] = "!@#$%^&*()_+{}:\"~|<>?";
  static constexpr char unshifted[] = "1234567890-=[];'`\\,./";
  if (c >= 'A' && c <= 'Z') c = static_cast<std::uint8_t>(c - 'A' + 'a');
  if (const char* p = c != 0 ? std::strchr(shifted, c) : nullptr) c = static_cast<std::uint8_t>(unshifted[p - shifted]);
  for (int r = 0; r < 3; ++r)
    if (const char* p = std::strchr(rows[r], c); p && c != 0)
      return static_cast<std::uint8_t>(row_start[r] + (p - rows[r]));
  if (c >= '1' && c <= '9') return static_cast<std::uint8_t>(0x78 + (c - '1'));
  switch (c) {
    case '0': return 0x81;
    case '-': return 0x82;
    case '=': return 0x83;
    case '[': return 0x1A;
    case ']': return 0x1B;
    case ';': return 0x27;
    case '\'': return 0x28;
    case '`': return 0x29;
    case '\\': return 0x2B;
    case ',': return 0x33;
    case '.': return 0x34;
    case '/': return 0x35;
    default: return 0;
  }
}

void add(KeyDecoder::Step& out, Key key) {
  if (out.count < 2) out.keys[out.count++] = key;
}

constexpr std::uint8_t esc_byte = 0x1B;
constexpr std::uint8_t bel_byte = 0x07;
constexpr int mouse_report_fields = 3;  // button, column, line
constexpr int param_limit = 9999;       // larger numbers name no key; the cap keeps the sum in range

}  // namespace

// ---- Stepping ----

KeyDecoder::Step KeyDecoder::feed(std::uint8_t byte) {
  Step out;
  bool consumed = false;
  switch (state_) {
    case State::ground: break;
    case State::esc: consumed = esc(byte, out); break;
    case State::csi: consumed = csi(byte, out); break;
    case State::ss3: consumed = ss3(byte, out); break;
    case State::linux_fkey: consumed = linux_fkey(byte, out); break;
    case State::mouse: consumed = mouse(byte, out); break;
    case State::control_string: consumed = control_string(byte, out); break;
    case State::string_esc: consumed = string_esc(byte, out); break;
    case State::utf8: consumed = utf8(byte, out); break;
  }
  if (!consumed) {
    state_ = State::ground;
    ground(byte, out);
  }
  return out;
}

KeyDecoder::Step KeyDecoder::timeout() {
  Step out;
  switch (state_) {
    case State::esc: add(out, char_key(27)); break;
    case State::csi:
      if (fresh_)
        add(out, two_code_key(alt_code('[')));  // Esc [ typed quickly: Alt-[
      else
        out.ignored = true;  // a sequence cut short
      break;
    case State::ss3:
      if (fresh_)
        add(out, two_code_key(alt_code('O')));  // Alt-Shift-O
      else
        out.ignored = true;
      break;
    case State::control_string:
      if (fresh_)
        add(out, two_code_key(alt_code(introducer_)));  // Esc ] typed quickly: Alt-]
      else
        out.ignored = true;
      break;
    case State::linux_fkey:
    case State::mouse:
    case State::string_esc: out.ignored = true; break;
    case State::ground:
    case State::utf8: return out;  // nothing waits for time here
  }
  state_ = State::ground;
  return out;
}

bool KeyDecoder::mid_sequence() const { return state_ != State::ground && state_ != State::utf8; }

void KeyDecoder::start_sequence(State state) {
  state_ = state;
  fresh_ = true;
  unknown_ = false;
  param_count_ = 0;
  for (int& p : params_) p = 0;
}

void KeyDecoder::ground(std::uint8_t byte, Step& out) {
  if (byte == esc_byte) {
    state_ = State::esc;
  } else if (byte == '\r') {
    add(out, char_key(13));  // Ctrl-J (LF) is no Enter: it stays 10, as on the PC
  } else if (byte == 0x7F || byte == 0x08) {
    add(out, char_key(8));
  } else if (byte == 0) {
    add(out, two_code_key(0x03));  // Ctrl-@ (Ctrl-2) on the PC
  } else if (byte < 0x80) {
    add(out, char_key(byte));
  } else if (utf8_.start(byte) == Utf8Decoder::incomplete) {
    state_ = State::utf8;
  } else {
    // No UTF-8 character starts with this byte (a terminal in a single-byte
    // character set sends its letters so): a key press that yields no key.
    out.ignored = true;
  }
}

bool KeyDecoder::esc(std::uint8_t byte, Step& out) {
  if (byte == '[') {
    start_sequence(State::csi);
  } else if (byte == 'O') {
    start_sequence(State::ss3);
  } else if (byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_') {
    // OSC, DCS, SOS, PM, APC: a string up to BEL or ST.
    state_ = State::control_string;
    introducer_ = byte;
    fresh_ = true;
    string_length_ = 0;
  } else if (byte == esc_byte) {
    // The first Esc was a key of its own (or rxvt's Alt prefix before a
    // sequence); the second starts over.
    add(out, char_key(27));
  } else if (byte == 0x7F || byte == 0x08) {
    add(out, two_code_key(alt_backspace));
    state_ = State::ground;
  } else if (byte == '\r') {
    add(out, two_code_key(alt_enter));
    state_ = State::ground;
  } else if (byte == '\t') {
    add(out, two_code_key(alt_tab));
    state_ = State::ground;
  } else if (byte == ' ') {
    add(out, char_key(' '));  // the PC's Alt-Space is a plain blank
    state_ = State::ground;
  } else if (byte > ' ' && byte < 0x7F) {
    add(out, two_code_key(alt_code(byte)));
    state_ = State::ground;
  } else {
    // A control key or a non-ASCII character right after Esc: Esc was a key.
    add(out, char_key(27));
    return false;
  }
  return true;
}

bool KeyDecoder::csi(std::uint8_t byte, Step& out) {
  bool was_fresh = fresh_;
  fresh_ = false;
  if (byte >= '0' && byte <= '9') {
    if (param_count_ == 0) param_count_ = 1;
    if (param_count_ <= max_params) {
      int& p = params_[param_count_ - 1];
      p = p * 10 + (byte - '0');
      if (p > param_limit) p = param_limit;
    }
  } else if (byte == ';') {
    if (param_count_ == 0) param_count_ = 1;  // an empty first parameter
    if (param_count_ < max_params + 1) ++param_count_;
    if (param_count_ > max_params) unknown_ = true;
  } else if (byte == '[' && was_fresh) {
    state_ = State::linux_fkey;
  } else if (byte == 'M' && was_fresh) {
    // The old mouse report: three fields of a byte each follow.
    state_ = State::mouse;
    mouse_left_ = mouse_report_fields;
    mouse_lead_ = false;
  } else if ((byte >= 0x40 && byte <= 0x7E) || (byte == '$' && !unknown_ && param_count_ > 0)) {
    finish_csi(byte, out);  // a final byte, or rxvt's Shift form ESC [ n $
  } else if ((byte >= 0x20 && byte <= 0x2F) || (byte >= 0x3A && byte <= 0x3F)) {
    // An intermediate byte (no key sequence has one), or sub-parameters or a
    // private marker: mouse reports and the like.
    unknown_ = true;
  } else if (byte == 0x7F) {
    // Terminals ignore DEL inside a sequence.
  } else if (byte == esc_byte) {
    out.ignored = true;  // a sequence cut short by the next one
    state_ = State::esc;
  } else {
    out.ignored = true;  // a control or a non-ASCII byte cannot be part of it
    return false;
  }
  return true;
}

void KeyDecoder::finish_csi(std::uint8_t final_byte, Step& out) {
  state_ = State::ground;
  int first = param_count_ >= 1 ? params_[0] : 0;
  int modifiers = param_count_ >= 2 && params_[1] >= 1 ? params_[1] - 1 : 0;
  Named key = k_none;
  if (!unknown_ && param_count_ <= 2) {
    switch (final_byte) {
      case '~': key = tilde_key(first, modifiers); break;
      case '^':
        key = param_count_ == 1 ? tilde_key(first, modifiers) : k_none;
        modifiers |= mod_ctrl;
        break;
      case '@':
        key = param_count_ == 1 ? tilde_key(first, modifiers) : k_none;
        modifiers |= mod_ctrl | mod_shift;
        break;
      case '$':
        key = param_count_ == 1 ? tilde_key(first, modifiers) : k_none;
        modifiers |= mod_shift;
        break;
      case 'Z':
        if (param_count_ == 0) {
          add(out, two_code_key(shift_tab));
          return;
        }
        break;
      case 'a':
      case 'b':
      case 'c':
      case 'd':
        if (param_count_ == 0) {
          key = rxvt_arrow(final_byte);
          modifiers = mod_shift;
        }
        break;
      default:
        // ESC [ A, or ESC [ 1 ; m A with xterm's modifiers.
        if (param_count_ == 0 || first == 1) key = letter_key(final_byte);
        break;
    }
  }
  if (key == k_none) {
    out.ignored = true;
    return;
  }
  add(out, two_code(key, modifiers));
}

bool KeyDecoder::ss3(std::uint8_t byte, Step& out) {
  bool was_fresh = fresh_;
  fresh_ = false;
  if (byte >= '0' && byte <= '9') {
    // Some terminals put a modifier between O and the letter: ESC O 5 A.
    if (params_[0] < param_limit) params_[0] = params_[0] * 10 + (byte - '0');
    return true;
  }
  if (byte == ';') {
    params_[0] = 0;  // ESC O 1 ; 5 A: only the modifier counts
    return true;
  }
  if (byte >= 0x40 && byte <= 0x7E) {
    state_ = State::ground;
    if (unknown_) {
      out.ignored = true;
      return true;
    }
    int modifiers = params_[0] >= 1 ? params_[0] - 1 : 0;
    Named key = letter_key(byte);
    if (key == k_none && (key = rxvt_arrow(byte)) != k_none) modifiers = mod_ctrl;
    if (key != k_none) {
      add(out, two_code(key, modifiers));
    } else if (byte == 'M') {
      add(out, char_key(13));  // keypad Enter
    } else if (byte >= 'j' && byte <= 'y') {
      add(out, char_key(static_cast<std::uint8_t>("*+,-./0123456789"[byte - 'j'])));  // keypad
    } else if (byte == 'X') {
      add(out, char_key('='));
    } else {
      out.ignored = true;
    }
    return true;
  }
  if (byte == esc_byte) {
    if (was_fresh) {
      add(out, two_code_key(alt_code('O')));
    } else {
      out.ignored = true;
    }
    state_ = State::esc;
    return true;
  }
  if (byte >= 0x20 && byte < 0x40) {
    unknown_ = true;
    params_[0] = 0;
    return true;
  }
  out.ignored = true;
  return false;
}

bool KeyDecoder::linux_fkey(std::uint8_t byte, Step& out) {
  if (byte >= 'A' && byte <= 'E') {
    add(out, two_code(static_cast<Named>(k_f1 + (byte - 'A')), 0));
    state_ = State::ground;
    return true;
  }
  out.ignored = true;
  if (byte == esc_byte) {
    state_ = State::esc;
    return true;
  }
  if (byte >= 0x20 && byte <= 0x7E) {
    state_ = State::ground;  // an unknown final: swallowed with the sequence
    return true;
  }
  return false;
}

// A field is one byte of any value, or, where the terminal sends its
// coordinates as UTF-8 (mode 1005, for those past 95), a two-byte character:
// a lead byte followed by a continuation byte. A lead byte that is a field on
// its own (a wide terminal without that mode) ends the report when a byte of
// any other kind follows, which is then input again, or at the timeout.
bool KeyDecoder::mouse(std::uint8_t byte, Step& out) {
  const bool continuation = byte >= 0x80 && byte <= 0xBF;
  if (mouse_lead_) {
    mouse_lead_ = false;
    end_mouse_field(out);
    if (continuation) return true;
    if (state_ == State::ground) return false;  // the report has ended: the byte is input again
  }
  if (byte >= 0xC2 && byte <= 0xDF) {
    mouse_lead_ = true;
    return true;
  }
  end_mouse_field(out);
  return true;
}

void KeyDecoder::end_mouse_field(Step& out) {
  if (--mouse_left_ == 0) {
    state_ = State::ground;
    out.ignored = true;
  }
}

bool KeyDecoder::control_string(std::uint8_t byte, Step& out) {
  fresh_ = false;
  if (byte == bel_byte) {
    state_ = State::ground;
    out.ignored = true;
    return true;
  }
  if (byte == esc_byte) {
    state_ = State::string_esc;  // ST, or the next sequence cutting the string short
    return true;
  }
  if (string_length_ == max_string_length) {
    out.ignored = true;  // its end was lost: give it up, the byte is input again
    return false;
  }
  ++string_length_;
  return true;
}

bool KeyDecoder::string_esc(std::uint8_t byte, Step& out) {
  out.ignored = true;  // the string ends here either way
  if (byte == '\\') {
    state_ = State::ground;
    return true;
  }
  // The Esc began a sequence of its own; it is never an Esc key.
  if (byte == esc_byte) {
    state_ = State::esc;
    return true;
  }
  if (byte < 0x20 || byte >= 0x7F) return false;
  state_ = State::esc;
  return esc(byte, out);
}

bool KeyDecoder::utf8(std::uint8_t byte, Step& out) {
  if (!Utf8Decoder::continues(byte)) {
    out.ignored = true;  // cut short: the partial character is dropped
    return false;
  }
  const int c = utf8_.next(byte);
  if (c == Utf8Decoder::incomplete) return true;
  state_ = State::ground;
  if (c == Utf8Decoder::invalid) {
    out.ignored = true;  // an overlong form, a surrogate or beyond Unicode
    return true;
  }
  int b = cp852::from_unicode(static_cast<char32_t>(c));
  if (b >= 0)
    add(out, char_key(static_cast<std::uint8_t>(b)));
  else
    out.ignored = true;
  return true;
}

}  // namespace platform

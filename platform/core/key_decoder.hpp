// The key decoder: turns the bytes a terminal sends for key presses into the
// PC's keys. A pure state machine: bytes and "no byte came in time" go in,
// keys come out; reading the terminal and keeping time are the caller's.
//
// - ASCII characters are themselves; Enter (CR) is 13, while Ctrl-J (LF)
//   stays 10, as on the PC; the terminal's erase key (DEL or BS) is
//   Backspace, 8; NUL (Ctrl-@) is the PC's 0, 3.
// - A UTF-8 character that code page 852 holds is that one byte; any other
//   character is dropped.
// - Esc starts an escape sequence. Alone it is the key 27, which the caller
//   establishes by calling timeout() when no byte follows within a short time.
// - CSI and SS3 sequences of xterm, VT220, rxvt and the Linux console for the
//   cursor keys, Home, End, Insert, Delete, Page Up/Down and F1-F12, with their
//   Shift/Alt/Ctrl modifiers, and Alt with a key (Esc then the key), are keys
//   without a character code: code 0 and the PC's scan code as second code.
//   Alt with a key that also opens a sequence ([ O ] P X ^ _) is told by
//   the timeout, as a lone Esc is.
// - Any other escape sequence is consumed whole and dropped, never delivered
//   as characters: unknown CSI and SS3 sequences, the old mouse report
//   ESC [ M and its three fields (a byte each, or a two-byte UTF-8 character
//   in the terminal's UTF-8 coordinate mode), and the control strings OSC, DCS, SOS, PM
//   and APC (ESC ] P X ^ _) up to BEL or ST (ESC \). Such strings and
//   reports are meant for another program (a reply to its query, mouse mode
//   left on by one that crashed); a string longer than max_string_length
//   has lost its end and is given up.
#pragma once

#include <cstdint>

#include "platform/core/key.hpp"
#include "platform/core/utf8.hpp"

namespace platform {

class KeyDecoder {
 public:
  // What one step of decoding produced.
  struct Step {
    Key keys[2];
    int count = 0;
    // A whole key's worth of input was consumed and dropped: an unknown or
    // malformed escape sequence, a character code page 852 lacks, or bytes
    // that are no UTF-8 character.
    bool ignored = false;
  };

  // Takes the next byte from the terminal.
  Step feed(std::uint8_t byte);

  // No byte has followed within the Esc timeout while mid_sequence() was true.
  Step timeout();

  // An Esc or an unfinished escape sequence is pending: the caller waits for
  // the next byte only a short time, then calls timeout().
  bool mid_sequence() const;

  // That short time: a lone Esc is one with no further byte within it.
  static constexpr int esc_timeout_ms = 50;

  // The longest control string consumed; the byte after it is input again.
  static constexpr int max_string_length = 4096;

  // Forgets any partial sequence or character.
  void reset() { *this = KeyDecoder(); }

 private:
  enum class State : std::uint8_t { ground, esc, csi, ss3, linux_fkey, mouse, control_string, string_esc, utf8 };
  static constexpr int max_params = 3;

  void ground(std::uint8_t byte, Step& out);
  bool esc(std::uint8_t byte, Step& out);  // false: reprocess byte in ground
  bool csi(std::uint8_t byte, Step& out);
  bool ss3(std::uint8_t byte, Step& out);
  bool linux_fkey(std::uint8_t byte, Step& out);
  bool mouse(std::uint8_t byte, Step& out);
  void end_mouse_field(Step& out);
  bool control_string(std::uint8_t byte, Step& out);
  bool string_esc(std::uint8_t byte, Step& out);
  bool utf8(std::uint8_t byte, Step& out);
  void finish_csi(std::uint8_t final_byte, Step& out);
  void start_sequence(State state);

  State state_ = State::ground;
  // Escape sequence in progress.
  bool fresh_ = true;     // nothing after the introducer yet
  bool unknown_ = false;  // a byte no key sequence has (private marker, intermediate, too many parameters)
  int param_count_ = 0;   // parameters started, including the current one
  int params_[max_params] = {};
  int mouse_left_ = 0;           // fields of an old mouse report still to come
  bool mouse_lead_ = false;      // the field begun is a UTF-8 lead byte so far
  std::uint8_t introducer_ = 0;  // the byte after Esc that opened a control string
  int string_length_ = 0;
  Utf8Decoder utf8_;  // the UTF-8 character in progress
};

}  // namespace platform

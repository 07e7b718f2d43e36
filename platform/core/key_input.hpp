// Keys from the bytes a host reads: a raw terminal's key presses through the
// key decoder, and the bytes of a pipe or file, each a key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>

#include "platform/core/codeset.hpp"
#include "platform/core/host.hpp"
#include "platform/core/key.hpp"
#include "platform/core/key_decoder.hpp"
#include "platform/core/utf8.hpp"

namespace platform {

// Waits on the host's raw terminal until `decoder` completes a key press,
// reading a byte at a time: whatever follows the key press is not ours to
// take yet. Mid-sequence, a lone Esc is told from a sequence by the next
// byte's coming late or not at all. The key press may leave the decoder
// mid-sequence (Esc typed twice: the first is a key, the second may begin a
// sequence); the next call finishes it. With `charset`, each byte goes to the
// decoder as charset->typed() has it (a single-byte terminal's letters as
// UTF-8). On failed, `error` (if given) receives the reason, in words. A
// host whose console reports key events (Host::draws_cells) gives the key
// press itself, and the decoder and `charset` are not used.
KeyPressRead read_key_press(Host& host, KeyDecoder& decoder, KeyDecoder::Step& step,
                            const TerminalCharset* charset = nullptr, const char** error = nullptr);

// Piped or file input as keys: each byte a key, LF is Enter and CR is dropped
// (so files with CR LF line ends read the same). In UTF-8 a character is the
// key of its code page byte; bytes below 128 stay as they are; a character
// the code page lacks, and bytes that are no UTF-8, are dropped, as the
// terminal's keys are.
class PipedKeys {
 public:
  explicit PipedKeys(bool utf8) : utf8_(utf8 ? Utf8::yes : Utf8::no) {}
  // Whether the input is UTF-8 asked only when a byte above ASCII comes:
  // until then both read the same.
  explicit PipedKeys(std::function<bool()> utf8) : ask_utf8_(std::move(utf8)) {}

  // Room for the host's next read, once everything read before is taken.
  std::uint8_t* buffer() { return bytes_; }
  static constexpr std::size_t capacity = 4096;
  void filled(std::size_t count) {
    pos_ = 0;
    len_ = count;
  }
  // Whether bytes read are still to be taken, and how many.
  bool holds_bytes() const { return pos_ < len_; }
  std::size_t unread() const { return len_ - pos_; }

  // Takes bytes until one key is made and appends it to `keys`; one key at a
  // time, so that a break discards what is still held.
  void take_key(std::deque<Key>& keys);

  // What is held is typed ahead too: dropped.
  void discard() { pos_ = len_ = 0; }

 private:
  // The byte for the next key, or -1 when none is complete.
  int feed_utf8(std::uint8_t byte);

  bool utf8(std::uint8_t byte) {
    if (byte < 0x80 && !decoder_.pending()) return false;  // ASCII, the same either way
    if (utf8_ == Utf8::unknown) utf8_ = ask_utf8_() ? Utf8::yes : Utf8::no;
    return utf8_ == Utf8::yes;
  }

  enum class Utf8 { unknown, no, yes } utf8_ = Utf8::unknown;
  std::function<bool()> ask_utf8_;
  Utf8Decoder decoder_;
  std::uint8_t bytes_[capacity];
  std::size_t pos_ = 0, len_ = 0;
};

}  // namespace platform

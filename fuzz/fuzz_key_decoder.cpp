// Fuzzes the key decoder: any bytes, with timeouts wherever the input says,
// must never crash, must yield at most two keys a step, and must leave no
// sequence open after a timeout; any well-formed control sequence the input
// spells, known or not, must be consumed whole, yielding at most one key
// without a character code and never a character; and any control string or
// old mouse report (its coordinates as bytes or as UTF-8) must be consumed
// whole, yielding no key at all.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/core/key_decoder.hpp"

namespace {

void check_step(const platform::KeyDecoder::Step& step) {
  if (step.count < 0 || step.count > 2) std::abort();
  for (int k = 0; k < step.count; ++k)
    if (step.keys[k].code == 0 && step.keys[k].second == 0) std::abort();  // an empty two-code key
}

// ESC [, then parameter and intermediate bytes chosen by the input, then a
// final byte. ('$' is left out: after a number it is rxvt's final byte.)
void check_control_sequence(const std::uint8_t* data, std::size_t size) {
  platform::KeyDecoder decoder;
  int keys = 0;
  auto take = [&](const platform::KeyDecoder::Step& step) {
    check_step(step);
    for (int k = 0; k < step.count; ++k)
      if (step.keys[k].code != 0) std::abort();  // a character out of a sequence
    keys += step.count;
  };
  take(decoder.feed(0x1B));
  take(decoder.feed('['));
  for (std::size_t i = 0; i + 1 < size; ++i) {
    std::uint8_t b = data[i] < 0x80 ? static_cast<std::uint8_t>(0x30 + data[i] % 16)
                                    : static_cast<std::uint8_t>(0x20 + data[i] % 16);
    if (b == '$') b = '#';
    take(decoder.feed(b));
  }
  std::uint8_t final_byte = static_cast<std::uint8_t>(0x40 + data[size - 1] % 63);
  // ESC [ [ is the Linux console's prefix, ESC [ M the old mouse report's.
  if (size == 1 && (final_byte == '[' || final_byte == 'M')) return;
  take(decoder.feed(final_byte));
  if (decoder.mid_sequence() || keys > 1) std::abort();
}

// Feeds bytes that must all be swallowed: no key, one step reporting the
// dropped input at the very end, nothing left open; the next byte is a key.
class Swallowed {
 public:
  void feed(std::uint8_t byte) {
    if (ignored_ != 0) std::abort();  // already over before its last byte
    take(decoder_.feed(byte));
  }
  void check_end() {
    if (ignored_ != 1 || decoder_.mid_sequence()) std::abort();
    platform::KeyDecoder::Step next = decoder_.feed('a');
    if (next.count != 1 || next.keys[0] != platform::char_key('a')) std::abort();
  }

 private:
  void take(const platform::KeyDecoder::Step& step) {
    check_step(step);
    if (step.count != 0) std::abort();
    ignored_ += step.ignored ? 1 : 0;
  }
  platform::KeyDecoder decoder_;
  int ignored_ = 0;
};

// ESC and a string introducer, a body from the input (any bytes but BEL and
// Esc, which end it), then BEL or ST.
void check_control_string(const std::uint8_t* data, std::size_t size) {
  static constexpr std::uint8_t introducers[] = {']', 'P', 'X', '^', '_'};
  Swallowed s;
  s.feed(0x1B);
  s.feed(introducers[data[0] % 5]);
  constexpr auto longest = static_cast<std::size_t>(platform::KeyDecoder::max_string_length);
  const std::size_t body_end = size - 1 < longest ? size - 1 : longest;
  for (std::size_t i = 0; i < body_end; ++i) {
    const std::uint8_t b = data[i + 1];
    s.feed(b == 0x07 || b == 0x1B ? static_cast<std::uint8_t>(b | 0x40) : b);
  }
  if (data[size - 1] & 1) {
    s.feed(0x07);
  } else {
    s.feed(0x1B);
    s.feed('\\');
  }
  s.check_end();
}

// ESC [ M and three fields: a byte of any value, or where that byte is a
// UTF-8 lead byte, a two-byte character (the UTF-8 coordinate form; a lead
// byte alone is a field only once the next byte or a timeout shows it).
void check_mouse_report(const std::uint8_t* data, std::size_t size) {
  Swallowed s;
  s.feed(0x1B);
  s.feed('[');
  s.feed('M');
  for (std::size_t i = 0; i < 3; ++i) {
    const std::uint8_t b = i < size ? data[i] : 0;
    s.feed(b);
    if (b >= 0xC2 && b <= 0xDF) s.feed(static_cast<std::uint8_t>(0x80 | ((i + 1 < size ? data[i + 1] : 0) & 0x3F)));
  }
  s.check_end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::KeyDecoder decoder;
  // The first byte picks the pause marker: that byte in the rest means "no
  // byte came in time", so timeouts fall anywhere the fuzzer likes.
  if (size == 0) return 0;
  const std::uint8_t pause = data[0];
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] == pause) {
      check_step(decoder.timeout());
      if (decoder.mid_sequence()) std::abort();  // a timeout always settles the sequence
    } else {
      check_step(decoder.feed(data[i]));
    }
  }
  check_control_sequence(data, size);
  check_control_string(data, size);
  check_mouse_report(data, size);
  return 0;
}

// Fuzzes the key decoder: any bytes, with timeouts wherever the input says,
// must never crash, must yield at most two keys a step, and must leave no
// sequence open after a timeout; and any well-formed control sequence the
// input spells, known or not, must be consumed whole, yielding at most one
// key without a character code and never a character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/key_decoder.hpp"

namespace {

void check_step(const platform::KeyDecoder::Step& step) {
  if (step.count < 0 || step.count > 2) std::abort();
  for (int k = 0; k < step.count; ++k)
    if (step.keys[k].code == 0 && step.keys[k].second == 0) std::abort();  // an empty extended key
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
  if (size == 1 && final_byte == '[') return;  // ESC [ [ is the Linux console's prefix
  take(decoder.feed(final_byte));
  if (decoder.mid_sequence() || keys > 1) std::abort();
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
  return 0;
}

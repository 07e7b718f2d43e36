// Fuzzes the key decoder: any bytes, with timeouts wherever the input says,
// must never crash, must yield at most two keys a step, and must leave no
// sequence open after a timeout.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/key_decoder.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::KeyDecoder decoder;
  // The first byte picks the pause marker: that byte in the rest means "no
  // byte came in time", so timeouts fall anywhere the fuzzer likes.
  if (size == 0) return 0;
  const std::uint8_t pause = data[0];
  for (std::size_t i = 1; i < size; ++i) {
    platform::KeyDecoder::Step step;
    if (data[i] == pause) {
      step = decoder.timeout();
      if (decoder.mid_sequence()) std::abort();  // a timeout always settles the sequence
    } else {
      step = decoder.feed(data[i]);
    }
    if (step.count < 0 || step.count > 2) std::abort();
    for (int k = 0; k < step.count; ++k)
      if (step.keys[k].code == 0 && step.keys[k].second == 0) std::abort();  // an empty extended key
  }
  return 0;
}

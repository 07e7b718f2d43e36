/*
 * Feeds typed bytes to the caller's decoder until a step completes, waiting on the page only when
 * no byte is left.
 */
#include "platform/web/web_key_reader.hpp"

#include <cstdint>

#include "platform/web/web_host.hpp"

namespace platform::web {

namespace {
bool complete(const KeyDecoder::Step& step) { return step.count > 0 || step.ignored; }
}  // namespace

KeyWait read_key_press(KeyDecoder& decoder, KeyDecoder::Step& step) {
  for (;;) {
    // The widget's bytes are UTF-8, what the decoder reads.
    if (const int byte = take_byte(); byte >= 0) {
      step = decoder.feed(static_cast<std::uint8_t>(byte));
      if (complete(step)) return KeyWait::key;
      continue;
    }
    // Only a half-read sequence, such as a lone Esc, limits the wait; otherwise -1 sets no time
    // limit.
    switch (wait_input(decoder.mid_sequence() ? KeyDecoder::esc_timeout_ms : -1)) {
      case Wait::input: break;
      // Which signal it was stays untold here: the caller asks take_signal().
      case Wait::signal: return KeyWait::signal;
      case Wait::timeout:
        step = decoder.timeout();
        if (complete(step)) return KeyWait::key;
        break;
    }
  }
}

}  // namespace platform::web

// One key press from the bytes typed into the page: each through the key
// decoder, and a lone Esc told from the start of a sequence by nothing
// following it within the decoder's timeout, as on a terminal.
#pragma once

#include "platform/core/key_decoder.hpp"

namespace platform::web {

enum class KeyWait { key, signal };

// Waits until the decoder completes a step (keys, or input that is no key)
// or a signal key is pressed.
KeyWait read_key_press(KeyDecoder& decoder, KeyDecoder::Step& step);

}  // namespace platform::web

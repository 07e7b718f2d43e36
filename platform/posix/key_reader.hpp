// Reading key presses from a terminal in raw mode: the wait, the lone-Esc
// timeout and the feeding of the key decoder, shared by both consoles.
//
// Bytes are read one at a time and never beyond the key press being decoded,
// so keys typed after it stay in the terminal's own queue: there for the next
// read, or for the shell once the program has ended. Only the break key
// throws them away (with tcflush), never an ordinary end.
#pragma once

#include "platform/core/codeset.hpp"
#include "platform/core/key_decoder.hpp"

namespace platform {

enum class KeyWait {
  key,     // `step` holds a whole key press: one or two keys, or one that yields none (step.ignored)
  signal,  // a signal woke the wait (wake_fd became readable); the decoder keeps any partial sequence
  ended,   // the terminal's input has ended (a hang-up) or cannot be read
};

// Waits on the raw terminal `fd` until `decoder` completes a key press. With
// `wake_fd` (>= 0) a signal that writes to it ends the wait; without, a wait
// interrupted by a signal simply goes on. The key press may leave the decoder
// mid-sequence (Esc typed twice: the first is a key, the second may begin a
// sequence); the next call finishes it. With `charset`, each byte goes to the
// decoder as charset->typed() has it (a single-byte terminal's letters as
// UTF-8).
KeyWait read_key_press(int fd, int wake_fd, KeyDecoder& decoder, KeyDecoder::Step& step,
                       const TerminalCharset* charset = nullptr);

}  // namespace platform

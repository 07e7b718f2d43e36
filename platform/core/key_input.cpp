// Key presses from the host's bytes, and piped bytes as keys.
#include "platform/core/key_input.hpp"

#include <string_view>

#include "platform/core/cp852.hpp"

namespace platform {

namespace {
// Turns input bytes into keys in two ways. For a raw terminal, single bytes pass through an
// optional charset conversion into the caller's decoder, whose state lasts between calls, until a
// step holds a key or is marked ignored. For piped input, buffered bytes are consumed until one
// key is appended, UTF-8 characters becoming code page 852 bytes. A host that draws cells skips
// the decoding and delivers key events itself.
bool complete(const KeyDecoder::Step& step) { return step.count > 0 || step.ignored; }

KeyDecoder::Step feed(KeyDecoder& decoder, std::uint8_t byte, const TerminalCharset* charset) {
  if (charset == nullptr) return decoder.feed(byte);
  KeyDecoder::Step step;
  const std::string_view bytes = charset->typed(byte);
  step.ignored = bytes.empty();  // no character of the terminal's codeset
  for (char b : bytes) {
    KeyDecoder::Step part = decoder.feed(static_cast<std::uint8_t>(b));
    // The merged step keeps at most two keys; further ones from the same typed byte are dropped.
    for (int i = 0; i < part.count && step.count < 2; ++i) step.keys[step.count++] = part.keys[i];
    step.ignored = step.ignored || part.ignored;
  }
  return step;
}
}  // namespace

KeyPressRead read_key_press(Host& host, KeyDecoder& decoder, KeyDecoder::Step& step, const TerminalCharset* charset,
                            const char** error) {
  if (host.draws_cells()) {
    const char* reason = nullptr;
    const KeyPressRead wait = host.read_key_event(step, &reason);
    if (error != nullptr) *error = reason;
    return wait;
  }
  for (;;) {
    std::uint8_t byte = 0;
    const InputRead read = host.read_input(&byte, 1, decoder.mid_sequence() ? KeyDecoder::esc_timeout_ms : -1);
    switch (read.result) {
      case InputRead::Result::bytes: step = feed(decoder, byte, charset); break;
      case InputRead::Result::timeout: step = decoder.timeout(); break;
      case InputRead::Result::woken: return KeyPressRead::woken;
      case InputRead::Result::ended:
        // A sequence cut short ends as on a timeout, then the input is over.
        step = decoder.timeout();
        return complete(step) ? KeyPressRead::key : KeyPressRead::ended;
      case InputRead::Result::failed:
        if (error != nullptr) *error = read.error;
        return KeyPressRead::failed;
    }
    // An ignored step also returns key, possibly with count 0, so callers must check step.count.
    if (complete(step)) return KeyPressRead::key;
  }
}

int PipedKeys::feed_utf8(std::uint8_t byte) {
  // A byte that cannot continue a pending character starts afresh: in C3 41 the C3 is lost, but 41
  // still gives 'A'.
  const int c = decoder_.pending() && Utf8Decoder::continues(byte) ? decoder_.next(byte) : decoder_.start(byte);
  if (c < 0) return -1;
  return c < 0x80 ? c : cp852::from_unicode(static_cast<char32_t>(c));
}

void PipedKeys::take_key(std::deque<Key>& keys) {
  const std::size_t before = keys.size();
  // Bytes may run out with no key appended, as after a lone CR; a half-read character stays in
  // decoder_ for the next fill.
  while (pos_ < len_ && keys.size() == before) {
    int byte = bytes_[pos_++];
    if (utf8(static_cast<std::uint8_t>(byte)) && (byte = feed_utf8(static_cast<std::uint8_t>(byte))) < 0) continue;
    if (byte == '\r') continue;
    keys.push_back(char_key(byte == '\n' ? 13 : static_cast<std::uint8_t>(byte)));
  }
}

}  // namespace platform

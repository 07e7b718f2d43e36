// The key read shared by both consoles: poll, one byte, the decoder.
#include "platform/posix/key_reader.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {
bool complete(const KeyDecoder::Step& step) { return step.count > 0 || step.ignored; }

// Whether a read of `fd` would find a byte (yes, too, when the terminal cannot
// tell).
bool bytes_waiting(int fd) {
  int n = 0;
  return ::ioctl(fd, FIONREAD, &n) != 0 || n > 0;
}
}  // namespace

// One loop over poll and read, each outcome handled where it comes up: split
// up, the order of the checks (which the signals make subtle) would be harder to see.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
KeyWait read_key_press(int fd, int wake_fd, KeyDecoder& decoder, KeyDecoder::Step& step,
                       const TerminalCharset* charset) {
  for (;;) {
    struct pollfd p[2] = {{fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
    // Mid-sequence, a lone Esc is told from a sequence by the next byte's
    // coming late or not at all.
    const int ready = ::poll(p, wake_fd >= 0 ? 2 : 1, decoder.mid_sequence() ? KeyDecoder::esc_timeout_ms : -1);
    if (ready < 0) {
      if (errno != EINTR && errno != EAGAIN) return KeyWait::ended;
      if (wake_fd >= 0) return KeyWait::signal;
      continue;
    }
    if (wake_fd >= 0 && (p[1].revents & POLLIN)) return KeyWait::signal;
    if (ready == 0) {
      step = decoder.timeout();
      if (complete(step)) return KeyWait::key;
      continue;
    }
    if (p[0].revents & POLLNVAL) return KeyWait::ended;
    if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    // A stop signal between the poll and the read throws the keys it saw
    // away (they go with the stop); the read would then block until the next
    // key, past the repaint that the resume asks for. Wait again instead.
    if (p[0].revents == POLLIN && !bytes_waiting(fd)) continue;
    // One byte: whatever follows this key press is not ours to take yet.
    unsigned char byte;
    const ssize_t n = ::read(fd, &byte, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      // A hang-up or a read error: a sequence cut short ends as on a timeout,
      // then the input is over.
      step = decoder.timeout();
      return complete(step) ? KeyWait::key : KeyWait::ended;
    }
    if (charset == nullptr) {
      step = decoder.feed(byte);
    } else {
      step = {};
      const std::string_view bytes = charset->typed(byte);
      step.ignored = bytes.empty();  // no character of the terminal's codeset
      for (char b : bytes) {
        KeyDecoder::Step part = decoder.feed(static_cast<std::uint8_t>(b));
        for (int i = 0; i < part.count && step.count < 2; ++i) step.keys[step.count++] = part.keys[i];
        step.ignored = step.ignored || part.ignored;
      }
    }
    if (complete(step)) return KeyWait::key;
  }
}

}  // namespace platform

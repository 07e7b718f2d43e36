// The host's input: poll, read, and what each outcome means.
#include "platform/posix/key_reader.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/terminal.hpp"

namespace platform {

namespace {
// Whether a read of `fd` would find a byte (yes, too, when the terminal cannot
// tell).
bool bytes_waiting(int fd) {
  int n = 0;
  return ::ioctl(fd, FIONREAD, &n) != 0 || n > 0;
}

InputRead woken() {
  terminal::drain_wake();
  return {InputRead::Result::woken};
}
}  // namespace

// One loop over poll and read, each outcome handled where it comes up: split
// up, the order of the checks (which the signals make subtle) would be harder to see.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
InputRead read_descriptor(int fd, int wake_fd, bool raw, std::uint8_t* buffer, std::size_t capacity, int timeout_ms) {
  for (;;) {
    struct pollfd p[2] = {{fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
    const int ready = ::poll(p, wake_fd >= 0 ? 2 : 1, timeout_ms);
    if (ready < 0) {
      if (errno != EINTR && errno != EAGAIN) return {InputRead::Result::ended};
      if (wake_fd >= 0) return woken();
      continue;
    }
    if (wake_fd >= 0 && (p[1].revents & POLLIN)) return woken();
    if (ready == 0) return {InputRead::Result::timeout};
    // A raw terminal gone is the end of its input; a pipe or file, read, says
    // what is wrong with it.
    if (raw && (p[0].revents & POLLNVAL)) return {InputRead::Result::ended};
    if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) continue;
    // A stop signal between the poll and the read throws the keys it saw
    // away (they go with the stop); the read would then block until the next
    // key, past the repaint that the resume asks for. Wait again instead.
    if (raw && p[0].revents == POLLIN && !bytes_waiting(fd)) continue;
    const ssize_t n = ::read(fd, buffer, capacity);
    if (n > 0) return {InputRead::Result::bytes, static_cast<std::size_t>(n)};
    if (n == 0) return {InputRead::Result::ended};
    if (errno == EINTR) {
      if (wake_fd >= 0) return woken();
      continue;
    }
    if (errno == EAGAIN) continue;
    return {InputRead::Result::failed, 0, std::strerror(errno)};
  }
}

}  // namespace platform

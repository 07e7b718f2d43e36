// The host's input: poll, read, and what each outcome means.
#include "platform/posix/key_reader.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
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

// Whether the terminal is in line mode (set so by another program): there
// poll also reports an end of file typed, which no byte count shows.
bool line_mode(int fd) {
  struct termios t;
  return tcgetattr(fd, &t) == 0 && (t.c_lflag & ICANON) != 0;
}

constexpr InputRead woken{InputRead::Result::woken};
}  // namespace

// One loop over poll and read, each outcome handled where it comes up: split
// up, the order of the checks (which the signals make subtle) would be harder to see.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
InputRead read_descriptor(int fd, bool wake, bool raw, std::uint8_t* buffer, std::size_t capacity, int timeout_ms) {
  for (;;) {
    struct pollfd p[1] = {{fd, POLLIN, 0}};
    // Continued in the background, the terminal is the shell's until the
    // shell brings us back, with a SIGCONT only for a job it knows stopped.
    // So the read that stops us comes at once, not after a key: the shell
    // takes most keys typed for it first, so the stop would come at one of
    // them or never, and the shell's fg then finds us running and hands us
    // the terminal in its own settings, with nothing to tell us; or it finds
    // us stopped by its own fg's keys and only waits for us.
    const bool stop_here = raw && terminal::read_stops_us(fd);
    int ready = 1;
    if (stop_here) {
      p[0].revents = POLLIN;
    } else {
      ready = wake ? terminal::poll_or_wake(p, 1, timeout_ms) : ::poll(p, 1, timeout_ms);
    }
    if (wake && terminal::take_wake()) return woken;
    if (ready < 0) {
      if (errno != EINTR && errno != EAGAIN) return {InputRead::Result::failed, 0, std::strerror(errno)};
      continue;
    }
    if (ready == 0) return {InputRead::Result::timeout};
    // A raw terminal gone is the end of its input; a pipe or file, read, says
    // what is wrong with it.
    if (raw && (p[0].revents & POLLNVAL)) return {InputRead::Result::ended};
    if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) continue;
    // A stop signal between the poll and the read throws the keys it saw
    // away (they go with the stop); the read would then block until the next
    // key, past the repaint that the resume asks for. Wait again instead: in
    // raw mode poll waits for the next byte then. In line mode it does not
    // (an end of file typed), and what the read returns decides.
    if (!stop_here && raw && p[0].revents == POLLIN && !bytes_waiting(fd) && !line_mode(fd)) continue;
    const ssize_t n = ::read(fd, buffer, capacity);
    if (n > 0) return {InputRead::Result::bytes, static_cast<std::size_t>(n)};
    if (n == 0) return {InputRead::Result::ended};
    if (errno == EINTR) {
      if (wake && terminal::take_wake()) return woken;
      continue;
    }
    if (errno == EAGAIN) continue;
    // A terminal hung up (a pseudo-terminal's read tells it as an error) is
    // the end of its input.
    if (raw && (p[0].revents & POLLHUP)) return {InputRead::Result::ended};
    return {InputRead::Result::failed, 0, std::strerror(errno)};
  }
}

}  // namespace platform

#include "platform/posix/standard_streams.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "platform/posix/descriptors.hpp"
#include "platform/posix/terminal.hpp"

namespace platform {

void StandardOutput::open() {
  // Started with standard output closed: what the program writes is lost,
  // and the end says so.
  if (fcntl(1, F_GETFD) == -1 && errno == EBADF) error = EBADF;
  struct sigaction old {};
  sigpipe_ignored_at_start = sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
  open_standard_descriptors();
}

bool StandardOutput::write(const char* bytes, std::size_t count) {
  if (error != 0) return false;
  if (count >= bulk_write && !pipe_looked_at) widen_pipe();
  if (terminal::write_output(1, bytes, count)) return true;
  if (errno == EPIPE && !sigpipe_ignored_at_start) terminal::restore_and_die(SIGPIPE);
  error = errno;
  return false;
}

std::int64_t StandardOutput::file_offset() const {
  struct stat st {};
  if (error != 0 || fstat(1, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  const int flags = fcntl(1, F_GETFL);
  if (flags != -1 && (flags & O_APPEND) != 0) return st.st_size;
  return lseek(1, 0, SEEK_CUR);
}

void StandardOutput::widen_pipe() {
  pipe_looked_at = true;
#ifdef F_SETPIPE_SZ
  // A pipe holds 64 KiB, so each large write waits for its reader once or
  // twice and the two take turns; in a pipe of 1 MiB (what an unprivileged
  // process may ask for) they run side by side, at about twice the rate. A
  // pipe at its limit, or a user at the kernel's total, keeps what it has.
  struct stat st {};
  if (fstat(1, &st) == 0 && S_ISFIFO(st.st_mode) && fcntl(1, F_GETPIPE_SZ) < wide_pipe)
    static_cast<void>(fcntl(1, F_SETPIPE_SZ, wide_pipe));
#endif
}

void write_standard_error_line(std::string_view line, bool after_text) {
  std::string text;
  if (after_text && isatty(2) == 1) text += '\n';
  text += line;
  text += '\n';
  static_cast<void>(write_all(2, text.data(), text.size()));
}

int open_input_terminal() {
  const char* name = ttyname(0);
  return name ? ::open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC) : -1;
}

}  // namespace platform

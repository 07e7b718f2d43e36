// Writing to and opening the process's file descriptors, apart from the
// terminal state and its signal handlers (terminal.hpp).
#pragma once

#include <cstddef>

namespace platform {

// Opens /dev/null on each of the standard descriptors 0, 1 and 2 that is
// closed, before anything else is opened: otherwise the next descriptor
// opened (the terminal) would take a standard one's number. A
// closed standard input then simply reads as ended.
void open_standard_descriptors();

// Writes all of `bytes` to fd, retrying after EINTR, partial writes and
// EAGAIN (waiting for room, as a blocking write would). Returns false, errno
// set, on any other error: the caller decides what a failed write means.
bool write_all(int fd, const char* bytes, std::size_t count);

}  // namespace platform

// Reading a descriptor's bytes as the host's input: the wait with a timeout,
// the wake by a signal, and the end of the input told from an error.
//
// The core reads a raw terminal a byte at a time and never beyond the key
// press being decoded, so keys typed after it stay in the terminal's own
// queue: there for the next read, or for the shell once the program has
// ended. Only the break key throws them away (with tcflush), never an
// ordinary end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/host.hpp"

namespace platform {

// Waits on `fd` at most `timeout_ms` (negative: without end) and reads at
// most `capacity` bytes. With `wake`, a wake (terminal::poll_or_wake) pending
// or coming during the wait ends it (woken; the wake is taken); without, a
// wait interrupted by a signal simply goes on. `raw`: fd is a raw terminal, whose
// readiness a stop signal can take back.
InputRead read_descriptor(int fd, bool wake, bool raw, std::uint8_t* buffer, std::size_t capacity, int timeout_ms);

}  // namespace platform

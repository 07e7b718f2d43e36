// The break flag: set at any moment by the break key (the terminal's interrupt
// signal), cleared by whoever acts on it. A plain sig_atomic_t so the signal
// handler may set it and the hot write path may test it with one load.
#pragma once

#include <csignal>

namespace platform {

inline volatile std::sig_atomic_t break_flag = 0;

}  // namespace platform

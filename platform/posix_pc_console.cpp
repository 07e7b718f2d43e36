#include <cstdlib>

#include "platform/posix.hpp"

namespace platform {

std::unique_ptr<PcConsole> open_posix_pc_console() { std::abort(); }

}  // namespace platform

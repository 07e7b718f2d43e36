#include <cstdlib>

#include "platform/posix.hpp"

namespace platform {

std::unique_ptr<StdConsole> open_posix_std_console() { std::abort(); }

}  // namespace platform

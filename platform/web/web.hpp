// The browser host's consoles: the programs in a web page, on a terminal
// widget (platform/web/page/), one program per WebAssembly module.
#pragma once

#include <memory>

#include "platform/core/pc_console.hpp"
#include "platform/core/std_console.hpp"

namespace platform {

std::unique_ptr<StdConsole> open_web_std_console();
std::unique_ptr<PcConsole> open_web_pc_console();

}  // namespace platform

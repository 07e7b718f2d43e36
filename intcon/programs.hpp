// The two integer programs, each a straight line of statements on a console.
#pragma once

#include "platform/core/pc_console.hpp"

namespace intcon {

void notecombo(platform::PcConsole& console);
void startri(platform::PcConsole& console);

}  // namespace intcon

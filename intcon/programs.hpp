// The two integer programs, each a straight line of statements on a console.
#pragma once

#include "platform/core/pc_console.hpp"

namespace intcon {

// Each program's whole main (library intcon_entries): the command line, then
// the program on the console of the host it is linked for.
int notecombo_main(int argc, char** argv);
int startri_main(int argc, char** argv);

void notecombo(platform::PcConsole& console);
void startri(platform::PcConsole& console);

}  // namespace intcon

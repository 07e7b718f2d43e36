// How a program ends from deep inside its steps.
//
// On the real console, exit() restores the terminal and ends the process. The
// scripted consoles used by the tests throw ProgramExit instead, so a program
// runs in-process and the test reads the status; nothing in the programs
// catches it.
#pragma once

namespace platform {

struct ProgramExit {
  int status;
};

}  // namespace platform

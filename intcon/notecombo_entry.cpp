// notecombo's whole main: its --help text, then its steps on the console of the
// host it is linked for.
#include "intcon/programs.hpp"
#include "platform/core/program.hpp"

namespace intcon {

int notecombo_main(int argc, char** argv) {
  static const platform::ProgramInfo info{
      "notecombo",
      "Asks for the numbers of 50, 20 and 10 banknotes on hand and an amount, and\n"
      "lists every mix of those banknotes that makes the amount exactly, pausing\n"
      "for a key after each screenful. Ctrl-C (the interrupt key) is the break key.\n"};
  return platform::program_main(argc, argv, info, notecombo);
}

}  // namespace intcon

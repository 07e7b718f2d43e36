// startri's whole main: its --help text, then its steps on the console of the
// host it is linked for.
#include "intcon/programs.hpp"
#include "platform/core/program.hpp"

namespace intcon {

int startri_main(int argc, char** argv) {
  static const platform::ProgramInfo info{
      "startri",
      "Asks for a height and draws a centred triangle of asterisks of that height,\n"
      "then waits for a line ended with Enter. Ctrl-C (the interrupt key) is the\n"
      "break key.\n"};
  return platform::program_main(argc, argv, info, startri);
}

}  // namespace intcon

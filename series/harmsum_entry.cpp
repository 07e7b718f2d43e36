// harmsum's whole main: its --help text, then its steps on the console of the
// host it is linked for.
#include "platform/core/program.hpp"
#include "series/programs.hpp"

namespace series {

int harmsum_main(int argc, char** argv) {
  static const platform::ProgramInfo info{
      "harmsum",
      "Sums the harmonic series 1 + 1/2 + 1/3 + ... up to and including the first\n"
      "term below the accuracy typed (0 to 1). Its variables are 32-bit floats, and\n"
      "every expression is evaluated in the 80-bit extended format (64-bit\n"
      "significand), so every digit is the same on every CPU.\n",
      true};
  return platform::program_main(argc, argv, info,
                                static_cast<void (*)(platform::StdConsole&, platform::SumsFile*)>(harmsum));
}

}  // namespace series

// pisum's whole main: its --help text, then its steps on the console of the
// host it is linked for.
#include "platform/core/program.hpp"
#include "series/programs.hpp"

namespace series {

int pisum_main(int argc, char** argv) {
  static const platform::ProgramInfo info{
      "pisum",
      "Approximates pi by four times the sum of 1 - 1/3 + 1/5 - 1/7 + ..., taken in\n"
      "pairs until a pair falls within the accuracy typed (0.000001 to 1).\n"
      "Its variables are 32-bit floats, and every expression is evaluated in the\n"
      "80-bit extended format (64-bit significand), so every digit is the same on\n"
      "every CPU.\n",
      true};
  return platform::program_main(argc, argv, info,
                                static_cast<void (*)(platform::StdConsole&, platform::SumsFile*)>(pisum));
}

}  // namespace series

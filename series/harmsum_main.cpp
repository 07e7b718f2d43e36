#include "platform/core/program.hpp"
#include "series/programs.hpp"

int main(int argc, char** argv) {
  static const platform::ProgramInfo info{"harmsum",
                                          "Sums the harmonic series 1 + 1/2 + 1/3 + ... up to and including the first\n"
                                          "term below the accuracy typed (0 to 1), in 32-bit floats.\n"};
  return platform::program_main(argc, argv, info, series::harmsum);
}

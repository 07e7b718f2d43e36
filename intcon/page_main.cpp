// The page's module for the intcon programs: each runs under its own name,
// which the page gives it as argv[0].
#include <array>

#include "intcon/programs.hpp"
#include "platform/core/program.hpp"

int main(int argc, char** argv) {
  static constexpr std::array<platform::NamedMain, 2> mains{{
      {"notecombo", intcon::notecombo_main},
      {"startri", intcon::startri_main},
  }};
  return platform::main_by_name(argc, argv, mains);
}

// The page's module for the series programs: each runs under its own name,
// which the page gives it as argv[0].
#include <array>

#include "platform/core/program.hpp"
#include "series/programs.hpp"

int main(int argc, char** argv) {
  static constexpr std::array<platform::NamedMain, 2> mains{{
      {"pisum", series::pisum_main},
      {"harmsum", series::harmsum_main},
  }};
  return platform::main_by_name(argc, argv, mains);
}

#include "series/programs.hpp"

namespace series {

void pisum(platform::StdConsole&) {}

}  // namespace series

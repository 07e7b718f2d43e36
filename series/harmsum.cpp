#include "series/programs.hpp"

namespace series {

void harmsum(platform::StdConsole&) {}

}  // namespace series

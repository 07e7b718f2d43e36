// The two series programs, each a straight line of steps on a console.
#pragma once

#include "platform/std_console.hpp"

namespace series {

void pisum(platform::StdConsole& console);
void harmsum(platform::StdConsole& console);

}  // namespace series

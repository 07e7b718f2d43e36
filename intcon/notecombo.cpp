#include "intcon/programs.hpp"

namespace intcon {

void notecombo(platform::PcConsole&) {}

}  // namespace intcon

#include "intcon/programs.hpp"

namespace intcon {

void startri(platform::PcConsole&) {}

}  // namespace intcon

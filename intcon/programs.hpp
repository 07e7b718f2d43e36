// The two integer programs, each a straight line of statements on a console,
// and the 16-bit read they share.
#pragma once

#include <cstdint>
#include <string>

#include "intcon/io.hpp"
#include "platform/pc_console.hpp"

namespace intcon {

void notecombo(platform::PcConsole& console);
void startri(platform::PcConsole& console);

// Reads a whole number for a signed 16-bit variable. A value outside
// -32768..32767 is refused as a malformed number would be: `refused` is set,
// the read yields 0, and while it stays set the following reads of the
// statement yield 0 without touching the input (so the rest of the line stays
// for the next read, as after a malformed token). Keeping the low 16 bits
// instead would turn 40000 notes into -25536 without a word.
inline std::int16_t read_number16(Io& io, bool& refused) {
  if (refused) return 0;
  const std::int32_t value = io.read_number();
  if (value < INT16_MIN || value > INT16_MAX) {
    refused = true;
    return 0;
  }
  return static_cast<std::int16_t>(value);
}

// Ends a statement of 16-bit reads, checked: a malformed number ends the
// program there as check_io does, and so does a refused value, with the same
// run-time error message and code.
inline void check_io16(Io& io, bool refused, SourceLocation where = SourceLocation::current()) {
  io.check_io(where);
  if (!refused) return;
  const std::string message = "Runtime error " + std::to_string(malformed_number) + " at " +
                              location_text(where) + ".\r\n";
  for (char ch : message) io.console().screen_write(static_cast<std::uint8_t>(ch));
  io.console().exit(malformed_number);
}

}  // namespace intcon

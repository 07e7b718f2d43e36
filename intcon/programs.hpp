// The two integer programs, each a straight line of statements on a console,
// and the 16-bit read they share.
#pragma once

#include <cstdint>
#include <source_location>
#include <string_view>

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

// Ends a statement whose 16-bit read was refused with the run-time error of a
// malformed number (code 106), naming the statement at `where`.
inline void check_refused(Io& io, bool refused, std::source_location where) {
  if (!refused) return;
  std::string_view file = where.file_name();
  if (auto slash = file.find_last_of('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
  io.write_text("Runtime error 106 at ", 0);
  io.write_text(file, 0);
  io.write_char(':', 0);
  io.write_number(static_cast<std::int32_t>(where.line()), 0);
  io.write_char('.', 0);
  io.end_output_line();
  io.end_program(106);
}

}  // namespace intcon

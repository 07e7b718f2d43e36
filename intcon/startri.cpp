// startri: asks for a height, refusing malformed answers with a message, and
// draws a centred triangle of asterisks of that height, tip on top, each row
// two stars wider than the one above; then waits for a line ended by Enter.
#include <cstdint>

#include "intcon/io.hpp"
#include "intcon/programs.hpp"

namespace intcon {

void startri(platform::PcConsole& console) {
  Io io(console);
  std::int16_t wysokosc = 0;
  std::int16_t wiersz = 0;
  bool blad = false;

  // Ask until a well-formed height is read. A refused answer leaves the rest
  // of its line for the next attempt, which reads it without new typing.
  do {
    io.clear_screen();

    io.write_text("Podaj wysokosc trojkata: ", 0);
    io.check_io();

    wysokosc = io.read_number16();
    io.end_input_line();
    blad = io.take_io_error() != 0;

    if (blad) {
      io.write_text("Zly format danych", 0);
      io.end_output_line();
      io.check_io();
      io.wait_key();
    }
  } while (blad);

  // Row `wiersz`: wysokosc - wiersz blanks, then 2 * wiersz - 1 stars. Both
  // counts are formed in 32 bits: the last row of height 32767 has 65533
  // stars. Every character is a statement of its own, write_char and
  // check_io, issued a run at a time; the break key is heeded within each
  // run, so even the longest row stops at once.
  for (std::int32_t row = 1; row <= wysokosc; ++row) {
    wiersz = static_cast<std::int16_t>(row);
    const std::int32_t blanks = std::int32_t{wysokosc} - wiersz;
    const std::int32_t stars = 2 * std::int32_t{wiersz} - 1;
    io.write_char_statements(' ', blanks);
    io.write_char_statements('*', stars);
    io.end_output_line();
    io.check_io();
  }

  // The final wait: the height's line is used up, so this takes a whole new
  // line from the keyboard and discards it.
  io.end_input_line();
  io.check_io();

  io.end_program(0);
}

}  // namespace intcon

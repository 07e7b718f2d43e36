// notecombo: asks for the numbers of 50, 20 and 10 banknotes on hand and an
// amount, and lists every mix of those notes that makes the amount exactly,
// one mix per table row, pausing for a key after each screenful.
#include <cstdint>

#include "intcon/io.hpp"
#include "intcon/programs.hpp"

namespace intcon {

namespace {

// A key is awaited each time licznik, which starts at 1, reaches a multiple of
// this: after the 11th mix and every 12 more, when two lines a mix have just
// filled the 25-line screen.
constexpr std::uint16_t pause_every = 12;

// The table's three kinds of line, all on one column plan: with numbers that
// fit their fields, bars in columns 4, 9 and 14, 18 characters in all.
void write_header(Io& io, std::int16_t kwota) {
  io.write_number(50, 0);
  io.write_char('|', 2);
  io.write_number(20, 3);
  io.write_char('|', 2);
  io.write_number(10, 3);
  io.write_char('|', 2);
  io.write_number(kwota, 4);
  io.end_output_line();
}

void write_separator(Io& io) {
  io.write_text("---|----|----|----", 0);
  io.end_output_line();
}

void write_mix(Io& io, std::int16_t m50, std::int16_t m20, std::int16_t m10, std::int16_t kwota) {
  io.write_number(m50, 2);
  io.write_char('|', 2);
  io.write_number(m20, 3);
  io.write_char('|', 2);
  io.write_number(m10, 3);
  io.write_char('|', 2);
  io.write_number(kwota, 4);
  io.end_output_line();
}

// The m20 of one m50 that can make the amount: for the value left after the
// 50-notes, 2 * m20 + m10 = rest / 10 with m10 within 0..ile10, so the m20
// form one range and each gives one m10. Empty (first > last) when the rest
// is negative or not a whole number of tens. Everything in 32 bits, exactly.
struct Range20 {
  std::int32_t first;
  std::int32_t last;
};

Range20 range20(std::int32_t rest, std::int16_t ile20, std::int16_t ile10) {
  if (rest < 0 || rest % 10 != 0) return {0, -1};
  const std::int32_t tens = rest / 10;
  const std::int32_t lowest = tens - ile10 <= 0 ? 0 : (tens - ile10 + 1) / 2;  // m10 <= ile10
  const std::int32_t highest = tens / 2;                                       // m10 >= 0
  return {lowest, highest < ile20 ? highest : std::int32_t{ile20}};
}

}  // namespace
// Its lines are part of its output: a failed check_io names its own ("Runtime error 106 at notecombo:83.").
void notecombo(platform::PcConsole& console) {
  Io io(console);
  std::int16_t ile50 = 0, ile20 = 0, ile10 = 0, kwota = 0;
  std::int16_t m50 = 0, m20 = 0, m10 = 0;
  std::uint16_t licznik = 0;

  io.clear_screen();

  io.write_text("Podaj liczby banknotow 50, 20, 10 oraz kwote: ", 0);
  io.end_output_line();
  io.check_io();

  ile50 = io.read_number16();
  ile20 = io.read_number16();
  ile10 = io.read_number16();
  kwota = io.read_number16();
  io.end_input_line();
  io.check_io();

  licznik = 1;

  write_header(io, kwota);
  io.check_io();

  // The mixes in the order of the three nested loops over m50, m20 and m10
  // (0 up to each count), but visiting only the m20 that make the amount.
  // A negative count leaves its loop without a pass, hence no mix at all.
  if (ile20 >= 0 && ile10 >= 0) {
    for (std::int32_t n50 = 0; n50 <= ile50; ++n50) {
      const std::int32_t rest = kwota - 50 * n50;
      if (rest < 0) break;  // more 50-notes only make it worse
      const Range20 r = range20(rest, ile20, ile10);
      for (std::int32_t n20 = r.first; n20 <= r.last; ++n20) {
        m50 = static_cast<std::int16_t>(n50);
        m20 = static_cast<std::int16_t>(n20);
        m10 = static_cast<std::int16_t>(rest / 10 - 2 * n20);

        write_separator(io);
        io.check_io();
        write_mix(io, m50, m20, m10, kwota);
        io.check_io();

        ++licznik;
        if (licznik % pause_every == 0) io.wait_key();
      }
    }
  }

  io.wait_key();
  io.end_program(0);
}

}  // namespace intcon

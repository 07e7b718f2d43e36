// The integer programs' console on a host whose standard streams are
// terminals, pipes or files (host.hpp).
//
// Output: on a terminal that can paint, the screen model shown through a
// TerminalView, or on a console that draws cells, through the host's
// surface; on anything else, a byte stream written as it is handed over
// (on a terminal that cannot move its cursor, with no byte of the data that
// the terminal would take as a control raw). Keyboard: on a terminal, raw
// mode with the interrupt key as the break key and decoded keys; on anything
// else, each byte a key. Every way out restores the terminal.
#pragma once

#include <memory>
#include <string_view>

#include "platform/core/host.hpp"
#include "platform/core/pc_console.hpp"

namespace platform {

// What the console finds when it starts.
struct PcConsoleStart {
  bool input_terminal = false;
  bool output_terminal = false;
  const char* terminal_type = nullptr;  // TERM; nullptr when unset
  bool output_pipe = false;             // standard output is a pipe: its reader shows it, if anyone
  bool cells = false;                   // the terminal is a console that draws cells (Host::draws_cells)
};

// How it works with that.
struct PcConsoleModes {
  enum class View {
    none,               // the screen is a byte stream on standard output
    output,             // the screen is painted on standard output
    keyboard_terminal,  // painted on the keyboard's terminal; the byte stream goes to the redirected standard output
  };
  View view = View::none;
  // The screen writer logs the byte stream while the view shows the screen
  // (the view is on the keyboard's terminal).
  bool log_stream = false;
  // The byte stream goes to a terminal that cannot paint: shown in its
  // charset, so that no byte of the data it would take as a control is raw.
  bool stream_on_terminal = false;
  // Keys come from a raw terminal through the key decoder (else each byte
  // read is a key).
  bool raw_keys = false;
  // output_done() calls between looks at the clock (0: never, no view).
  unsigned pace_every = 0;
  // No view, but the keyboard's terminal, one that can paint, is put in the
  // keypad mode the view sets (so that the keypad's Enter is Enter).
  bool keypad_only = false;

  // The keyboard's terminal could not be opened: no view, a plain stream.
  void drop_view();
  bool operator==(const PcConsoleModes&) const = default;
};

// Standard output a terminal that can paint takes the view; a terminal that
// cannot move its cursor takes the byte stream, as a pipe does. Standard
// output redirected and the keyboard a terminal that can paint: the screen is
// shown on the keyboard's terminal all the same, and the byte stream goes to
// the redirected output unchanged; but not when standard output is a pipe,
// whose reader may show the stream on that same terminal (`| tee log`): two
// pictures there would garble each other, so the reader's is the only one.
// A console that draws cells can always paint, whatever TERM says, and has
// no keypad mode to set.
PcConsoleModes pc_console_modes(const PcConsoleStart& start);

// The console on `host`, which it keeps to the end. `program` names the
// program in the messages it writes on standard error.
std::unique_ptr<PcConsole> open_terminal_pc_console(std::unique_ptr<Host> host, std::string_view program);

}  // namespace platform

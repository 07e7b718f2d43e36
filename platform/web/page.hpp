// What the browser host asks of the page that runs the program
// (platform/web/page/host.js). The page holds the terminal
// widget and the bytes typed into it; a wait here hands the browser back its
// event loop (Asyncify) until a byte comes, the time is up or a signal key
// was pressed.
#pragma once

#include <string_view>

namespace platform::web {

// Bytes for the terminal, as they would go to a terminal's output.
void write_terminal(std::string_view bytes);

// The next byte typed, or -1 when none is waiting.
int take_byte();

// Drops every byte typed and not yet taken.
void discard_input();

enum class Wait { input, timeout, signal };
// Until a byte is there to take, a signal key was pressed, or (when
// timeout_ms >= 0) that many milliseconds have passed.
Wait wait_input(int timeout_ms);

// Lets the page run (paint, take keys) and comes back at once after.
void yield();

// The signal keys, as a terminal's line discipline has them: while on,
// Ctrl-C and Ctrl-\ are no bytes but signals (Ctrl-Z, which has no job
// control to go to here, is dropped); while off, they are bytes like any.
void set_signal_keys(bool on);
enum class Signal { none, interrupt, quit };
// The signal key pressed since the last call, if any.
Signal take_signal();

double now_ms();

// A file the program writes, whole: the page keeps it under `name`.
void write_file(std::string_view name, std::string_view text);

// Tells the page the program has ended with `status` and leaves it; nothing
// of the program runs after.
[[noreturn]] void end(int status);

}  // namespace platform::web

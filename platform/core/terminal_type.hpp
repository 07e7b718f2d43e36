// What the terminal's type (the TERM variable) says about painting it.
#pragma once

namespace platform {

// Whether a terminal of type `term` (the value of TERM, nullptr when unset)
// can move its cursor, so that the view may paint it. Not when TERM is unset
// or empty (nothing is known of the terminal), nor for "dumb" (an Emacs shell
// buffer, a CI log, a serial line set up so), "emacs" (older Emacs buffers)
// and "unknown" (what a getty or login sets for a line it knows nothing of).
// Such a terminal gets the byte stream, and the series programs' screen clear
// writes nothing to it.
bool term_can_paint(const char* term);

}  // namespace platform

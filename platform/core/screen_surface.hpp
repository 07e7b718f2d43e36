// Where the integer programs' screen model is shown: a terminal that takes
// the bytes of a TerminalView, or a console that draws cells itself (a
// host's, see Host::open_cell_surface). The console that owns it decides
// when a frame is due; the surface only shows the model as it stands.
#pragma once

#include "platform/core/interface.hpp"
#include "platform/core/text_screen.hpp"

namespace platform {

class ScreenSurface : public Interface {
 public:
  // What shows is brought up to the model: its cells, its cursor, and the
  // bell rung since.
  virtual void draw(const TextScreen& model) = 0;
  // After the last frame: the cursor placed for the shell, below the
  // model's text.
  virtual void leave(const TextScreen& model) = 0;
  // The bell, sounded with the next frame.
  virtual void ring_bell() = 0;
  // Whether the cursor, once left, stands after text on its line (so that a
  // message must begin a line of its own).
  virtual bool leaves_mid_line(const TextScreen& model) const = 0;
};

}  // namespace platform

// The screen's surface on a Windows console (see ScreenSurface). The model's
// rows are painted into an area of the screen buffer's rows, as many as the
// window shows; as the model scrolls, the area moves down the buffer and the
// lines leaving its top stay above it, where the console keeps what scrolled
// out of its window.
#pragma once

#include <windows.h>

#include <memory>

#include "platform/core/screen_surface.hpp"

namespace platform::windows {

// The surface on the console screen buffer `out`; nullptr without one.
std::unique_ptr<ScreenSurface> open_cell_surface(HANDLE out);

}  // namespace platform::windows

// The terminal types that cannot move the cursor, as terminfo and the
// programs that paint terminals (linenoise among them) know them.
#include "platform/core/terminal_type.hpp"

#include <cstring>
#include <initializer_list>

namespace platform {

bool term_can_paint(const char* term) {
  if (term == nullptr || *term == '\0') return false;
  for (const char* dumb : {"dumb", "emacs", "unknown"})
    if (std::strcmp(term, dumb) == 0) return false;
  return true;
}

}  // namespace platform

// Which terminals are painted on: those whose TERM names one that can move
// its cursor; the others get the byte stream.
#include "platform/core/terminal_type.hpp"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(TerminalType, OnlyTerminalsThatMoveTheCursorArePainted) {
  for (const char* term : {"xterm", "xterm-256color", "screen", "tmux-256color", "linux", "vt100", "dumb-ish"})
    EXPECT_TRUE(term_can_paint(term)) << term;
  for (const char* term : {static_cast<const char*>(nullptr), "", "dumb", "emacs", "unknown"})
    EXPECT_FALSE(term_can_paint(term)) << (term ? term : "(unset)");
}

}  // namespace
}  // namespace platform

// The x87's precision control. The hardware extended arithmetic needs the
// 64-bit significand; the C runtime's start sets it, but anything that resets
// the FPU (_fpreset, a runtime linked for 53 bits, a new thread) leaves 53
// bits, and every digit after that is silently another.
#pragma once

namespace platform::windows {

// Sets the x87 to round to the 64-bit significand (the other control bits
// are kept).
void set_x87_extended_precision();

// The significand width the x87 rounds to now: 24, 53 or 64.
int x87_precision_bits();

}  // namespace platform::windows

/*
 * Stores the x87 control word to memory, where its precision field can be replaced and loaded
 * back, or decoded into a width.
 */
#include "platform/windows/x87.hpp"

namespace platform::windows {

namespace {
constexpr unsigned short precision_mask = 0x0300;  // PC, bits 8 and 9
constexpr unsigned short precision_64 = 0x0300;
}  // namespace

void set_x87_extended_precision() {
  unsigned short word = 0;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  // With both field bits set, 0x027F becomes 0x037F.
  word = static_cast<unsigned short>((word & ~precision_mask) | precision_64);
  __asm__ volatile("fldcw %0" : : "m"(word));
}

int x87_precision_bits() {
  unsigned short word = 0;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  switch (word & precision_mask) {
    case 0x0000: return 24;
    case 0x0200: return 53;
    // Takes 0x0300 and also the reserved pattern 0x0100.
    default: return 64;
  }
}

}  // namespace platform::windows

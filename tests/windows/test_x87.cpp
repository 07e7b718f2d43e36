// The x87's precision under the Windows host: 64 bits at the start and after
// anything that resets the FPU, once the host has set it; the extended
// format's digits depend on it.
#include "platform/windows/x87.hpp"

#include <float.h>
#include <gtest/gtest.h>

#include <thread>

namespace platform::windows {
namespace {

// 1 + 2^-60 is 1 when the x87 rounds to 53 bits.
bool sum_keeps_64_bits() {
  volatile long double one = 1.0L;
  volatile long double tiny = 0x1p-60L;
  const long double sum = one + tiny;
  return sum != one;
}

TEST(X87Precision, IsSixtyFourBitsAtTheStart) {
  EXPECT_EQ(x87_precision_bits(), 64);
  EXPECT_TRUE(sum_keeps_64_bits());
}

TEST(X87Precision, SetAgainAfterAReset) {
  // The runtime's reset may leave 53 bits (the C runtime's own does); the
  // host's setting brings back 64 whatever it left.
  _fpreset();
  set_x87_extended_precision();
  EXPECT_EQ(x87_precision_bits(), 64);
  EXPECT_TRUE(sum_keeps_64_bits());
}

TEST(X87Precision, SetOnANewThread) {
  int bits = 0;
  bool kept = false;
  std::thread t([&] {
    set_x87_extended_precision();
    bits = x87_precision_bits();
    kept = sum_keeps_64_bits();
  });
  t.join();
  EXPECT_EQ(bits, 64);
  EXPECT_TRUE(kept);
}

}  // namespace
}  // namespace platform::windows

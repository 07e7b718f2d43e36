// The harmonic series taken literally in the machine's own long double: the
// yardstick for harmsum's whole-process time. Every pass of the loop, no
// early stop; the accuracy comes from the command line (default: the
// smallest one that ends the loop, 16,777,216 passes).
//
// Two forms of the same loop:
//   x87    every operation on the long double itself. The operands pass
//          through an empty asm that pins them to the x87 stack, because
//          otherwise the compiler proves that (float)((long double)a / b)
//          equals a float division and drops the long double altogether.
//   plain  the loop as written, left for the compiler to narrow like that.
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The value unchanged, but unknown to the optimizer and held in x87 st(0).
inline long double opaque(long double v) {
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
  asm("" : "+t"(v));
#endif
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  const float eps = argc > 1 ? std::strtof(argv[1], nullptr) : 0.00000005960465f;
  const bool plain = argc > 2 && std::strcmp(argv[2], "plain") == 0;
  float suma = 0.0f;
  float el = 1.0f;
  float i = 1.0f;
  long passes = 0;
  if (plain) {
    while (static_cast<long double>(el) >= static_cast<long double>(eps)) {
      el = static_cast<float>(1.0L / static_cast<long double>(i));
      suma = static_cast<float>(static_cast<long double>(el) + static_cast<long double>(suma));
      i = static_cast<float>(1.0L + static_cast<long double>(i));
      ++passes;
    }
  } else {
    while (opaque(el) >= opaque(eps)) {
      el = static_cast<float>(1.0L / opaque(i));
      suma = static_cast<float>(opaque(el) + opaque(suma));
      i = static_cast<float>(1.0L + opaque(i));
      ++passes;
    }
  }
  std::printf("Suma %.6f z dokladnoscia %.6f (%ld passes)\n", static_cast<double>(suma), static_cast<double>(eps),
              passes);
  return 0;
}

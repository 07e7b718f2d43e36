// The harmonic series taken literally: the yardstick for harmsum's
// whole-process time. Every pass of the loop, no early stop; the accuracy
// comes from the command line (default: the smallest one that ends the
// loop, 16,777,216 passes).
//
// Two forms of the same loop:
//   float  (the default) the loop ported as a competent developer would
//          write it, in float and nothing else. Each of its expressions is
//          one operation on two floats, so it gives the digits of the
//          extended semantics too (harmsum's own comments give the proof).
//   x87    every operation on the x87's long double itself. The operands
//          pass through an empty asm that pins them to the x87 stack,
//          because otherwise the compiler proves that
//          (float)((long double)a / b) equals a float division and drops
//          the long double altogether.
#include <cfloat>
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

struct Result {
  float suma;
  long passes;
};

// Each loop in a function of its own, so that neither shapes the other's
// registers (sharing main with the x87 loop, the float loop kept suma in
// memory).
[[gnu::noinline]] Result float_loop(float eps) {
  float suma = 0.0f;
  float el = 1.0f;
  float i = 1.0f;
  long passes = 0;
  while (el >= eps) {
    el = 1 / i;
    suma = el + suma;
    i = 1 + i;
    ++passes;
  }
  return {suma, passes};
}

[[gnu::noinline]] Result x87_loop(float eps) {
  float suma = 0.0f;
  float el = 1.0f;
  float i = 1.0f;
  long passes = 0;
  while (opaque(el) >= opaque(eps)) {
    el = static_cast<float>(1.0L / opaque(i));
    suma = static_cast<float>(opaque(el) + opaque(suma));
    i = static_cast<float>(1.0L + opaque(i));
    ++passes;
  }
  return {suma, passes};
}

}  // namespace

int main(int argc, char** argv) {
  const float eps = argc > 1 ? std::strtof(argv[1], nullptr) : 0.00000005960465f;
  const bool x87 = argc > 2 && std::strcmp(argv[2], "x87") == 0;
  const Result r = x87 ? x87_loop(eps) : float_loop(eps);
  std::printf("Suma %.6f z dokladnoscia %.6f (%ld passes, FLT_EVAL_METHOD %d)\n", static_cast<double>(r.suma),
              static_cast<double>(eps), r.passes, static_cast<int>(FLT_EVAL_METHOD));
  return 0;
}

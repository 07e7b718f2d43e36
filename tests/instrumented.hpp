// Whether the tests run instrumented, found here once for every test: under a
// sanitizer (and under an emulator, as slow) long loops are scaled down, and
// AddressSanitizer's own handler reports a segmentation fault.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define TESTS_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESTS_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(TESTS_ADDRESS_SANITIZER)
#define TESTS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(undefined_behavior_sanitizer)
#define TESTS_SANITIZER 1
#endif
#endif

// As slow as instrumented: a sanitizer, or a cross build's tests run under
// an emulator (whose programs' transcripts against the native build cover
// the long loops).
#if defined(TESTS_SANITIZER) || defined(TESTS_CROSS_COMPILED)
#define TESTS_SLOW 1
#endif

namespace tests {

#ifdef TESTS_ADDRESS_SANITIZER
inline constexpr bool address_sanitizer = true;
#else
inline constexpr bool address_sanitizer = false;
#endif

#ifdef TESTS_SANITIZER
inline constexpr bool sanitizer = true;
#else
inline constexpr bool sanitizer = false;
#endif

#ifdef TESTS_SLOW
inline constexpr bool slow = true;
#else
inline constexpr bool slow = false;
#endif

}  // namespace tests

// std::bit_cast where the standard library has it; the compiler's builtin,
// which every C++20 compiler has, where the library is older than the
// language (the WebAssembly toolchain's).
#pragma once

#include <bit>
#include <type_traits>

namespace series {

#if defined(__cpp_lib_bit_cast)
using std::bit_cast;
#else
template <class To, class From>
requires(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
         std::is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
#endif

}  // namespace series

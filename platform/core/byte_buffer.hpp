// A fixed buffer of bytes on their way out: the series consoles' standard
// output when it is no terminal. Its owner says where the bytes go and
// empties it; the buffer only fills.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace platform {

template <std::size_t N>
struct ByteBuffer {
  static constexpr std::size_t size = N;
  char bytes[N];
  std::size_t used = 0;

  // Copies all of `text` in, calling full() each time the buffer is full;
  // full() empties it.
  template <class Full>
  void append(std::string_view text, Full full) {
    while (!text.empty()) {
      std::size_t n = std::min(text.size(), N - used);
      std::memcpy(bytes + used, text.data(), n);
      used += n;
      text.remove_prefix(n);
      if (used == N) full();
    }
  }
};

}  // namespace platform

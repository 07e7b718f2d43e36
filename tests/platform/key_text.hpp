// Keys as text for the tests' failure messages: "(code,second)" each.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/key.hpp"

namespace platform_test {

inline std::string show(const std::vector<platform::Key>& keys) {
  std::string s;
  char buf[16];
  for (platform::Key k : keys) {
    std::snprintf(buf, sizeof buf, "(%u,%u)", k.code, k.second);
    s += buf;
  }
  return s;
}

}  // namespace platform_test

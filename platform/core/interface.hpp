// The base of the platform's interfaces (the consoles, the host): held by
// reference or owned through a pointer to the interface, never copied.
#pragma once

namespace platform {

class Interface {
 public:
  Interface(const Interface&) = delete;
  Interface& operator=(const Interface&) = delete;
  virtual ~Interface() = default;

 protected:
  Interface() = default;
};

}  // namespace platform

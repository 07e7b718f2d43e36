// How every console ends a program, as every tool ends: output that could not
// be written is named on standard error and is never a success; input that
// cannot be read is named too, and is no end of input.
#pragma once

#include <string>
#include <string_view>

namespace platform {

struct ProgramEnd {
  int status;
  std::string message;  // a line for standard error, empty when none is due
};

// A line of `program` for standard error: "program: what". Every message a
// program gives there is built here.
std::string program_message(std::string_view program, std::string_view what);

// The end of `program` with `status` once its standard output is checked:
// `write_error` is why a write to it failed (nullptr when none did); then the
// message names it and a status of 0 becomes 1.
ProgramEnd checked_end(std::string_view program, int status, const char* write_error);

// The line that ends a program whose standard input cannot be read.
std::string cannot_read_message(std::string_view program, const char* reason);

}  // namespace platform

/*
 * Builds the standard error lines for a program's end but writes none of them: checked_end and
 * cannot_read_message add their own wording, and program_message puts the program's name in front,
 * without a closing newline.
 */
#include "platform/core/program_end.hpp"

#include <utility>

namespace platform {

std::string program_message(std::string_view program, std::string_view what) {
  std::string message(program);
  message += ": ";
  message += what;
  return message;
}

ProgramEnd checked_end(std::string_view program, int status, const char* write_error) {
  if (write_error == nullptr) return {status, {}};
  return {status == 0 ? 1 : status, program_message(program, std::string("write error: ") + write_error)};
}

std::string cannot_read_message(std::string_view program, const char* reason) {
  return program_message(program, std::string("cannot read standard input: ") + reason);
}

}  // namespace platform

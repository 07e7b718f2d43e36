#include "platform/core/program_end.hpp"

#include <utility>

namespace platform {

ProgramEnd checked_end(std::string_view program, int status, const char* write_error) {
  if (write_error == nullptr) return {status, {}};
  std::string message(program);
  message += ": write error: ";
  message += write_error;
  return {status == 0 ? 1 : status, std::move(message)};
}

std::string cannot_read_message(std::string_view program, const char* reason) {
  std::string message(program);
  message += ": cannot read standard input: ";
  message += reason;
  return message;
}

}  // namespace platform

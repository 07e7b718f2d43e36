// The integer programs' byte stream as a terminal that cannot move its cursor
// shows it.
//
// A pipe or a file takes the stream's bytes as they are. A terminal would take
// some of them as controls: DEL, and 0x80-0x9F, which are C1 controls to an
// ISO-8859 terminal although code page 852 has letters there. So on a terminal
// the bytes with a meaning of their own in the stream (bell, backspace, line
// feed, carriage return) and printable ASCII go out as they are, and every
// other byte as the terminal's charset shows that screen byte, as the painted
// view does: the letter where the charset has it, '?' where it lacks it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/codeset.hpp"

namespace platform {

class TerminalStreamText {
 public:
  explicit TerminalStreamText(const TerminalCharset& charset);

  // Whether byte b goes out as something other than itself.
  bool changes(std::uint8_t b) const { return changes_[b]; }

  // The index of the first byte of `bytes` that changes, or bytes.size().
  std::size_t first_change(std::string_view bytes) const;

  // What `bytes` show as on the terminal, appended to `out`.
  void append(std::string_view bytes, std::string& out) const;

 private:
  std::array<std::string, 256> shown_;
  std::array<bool, 256> changes_{};
};

}  // namespace platform

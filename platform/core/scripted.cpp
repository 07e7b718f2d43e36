// The scripted consoles: keys and input from a script, output into strings
// and the screen model, the end of the program as a ProgramExit.
#include "platform/core/scripted.hpp"

#include <algorithm>

#include "platform/core/break_flag.hpp"
#include "platform/core/program_end.hpp"

namespace platform {

ScriptedPcConsole::ScriptedPcConsole(Output output, Log log, std::uint8_t start_attr)
    : output_(output), log_(log), start_attr_(start_attr) {
  // The flag outlives any one console: left set by an earlier run, it would make the first
  // read_key here return brk.
  break_flag = 0;
}

ScriptedPcConsole& ScriptedPcConsole::type(std::string_view text) {
  for (char c : text) script_.push_back({false, char_key(static_cast<std::uint8_t>(c))});
  return *this;
}

ScriptedPcConsole& ScriptedPcConsole::press(Key key) {
  script_.push_back({false, key});
  return *this;
}

ScriptedPcConsole& ScriptedPcConsole::press_break() {
  script_.push_back({true, Key{}});
  return *this;
}

ScriptedPcConsole& ScriptedPcConsole::break_after_bytes(std::size_t count) {
  break_at_ = count;
  break_armed_ = true;
  return *this;
}

void ScriptedPcConsole::stream_write(const std::uint8_t* data, std::size_t count) {
  stream.append(reinterpret_cast<const char*>(data), count);
}

void ScriptedPcConsole::output_done() {
  ++outputs_done;
  // Tested only when output_done is called, so the break can come past the count: with 10 asked
  // and statements of 6 bytes each, it comes at 12. Disarming makes it fire once, even if the flag
  // is cleared later.
  if (break_armed_ && bytes.size() >= break_at_) {
    break_armed_ = false;
    break_flag = 1;
  }
}

KeyRead ScriptedPcConsole::read_key(Key& key) {
  ++key_reads;
  if (on_key_read) on_key_read(*this);
  // The hook has already run, so it can still add keys or set the flag. A set flag goes before
  // queued keys, which stay in the script, and it is not cleared here.
  if (break_flag) return KeyRead::brk;
  if (script_.empty()) return KeyRead::ended;
  Event e = script_.front();
  script_.pop_front();
  if (e.is_break) {
    break_flag = 1;
    return KeyRead::brk;
  }
  key = e.key;
  return KeyRead::key;
}

void ScriptedPcConsole::discard_typeahead() {
  ++typeahead_discards;
  // Scripted breaks are dropped with the keys, so the next read finds the input ended unless the
  // flag is set or more is added.
  script_.clear();
}

void ScriptedPcConsole::exit(int status) { throw ProgramExit{status}; }

// A chunk of 0 becomes 1, since read_input would otherwise return 0, which means the end of input.
ScriptedStdConsole::ScriptedStdConsole(std::string input, bool terminal, std::size_t chunk)
    : input_(std::move(input)), terminal_(terminal), chunk_(chunk == 0 ? 1 : chunk) {}

ScriptedStdConsole& ScriptedStdConsole::press(Key key) {
  keys_.push_back(key);
  return *this;
}

std::size_t ScriptedStdConsole::read_input(char* buffer, std::size_t size) {
  transcript += "[read]";
  if (pos_ >= input_.size() || size == 0) return 0;
  std::size_t n = std::min({size, chunk_, input_.size() - pos_});
  if (terminal_) {
    // The newline belongs to its line: "ab\ncd" is handed out as 3 bytes, then 2. A line longer
    // than size or chunk_ comes in pieces.
    std::size_t nl = input_.find('\n', pos_);
    if (nl != std::string::npos) n = std::min(n, nl + 1 - pos_);
  }
  input_.copy(buffer, n, pos_);
  pos_ += n;
  return n;
}

void ScriptedStdConsole::write_output(std::string_view text) {
  output += text;
  transcript += text;
}

void ScriptedStdConsole::clear_screen() {
  ++clears;
  transcript += "[clear]";
}

KeyRead ScriptedStdConsole::wait_key(Key& key) {
  ++key_waits;
  transcript += "[key]";
  if (keys_.empty()) return KeyRead::ended;
  key = keys_.front();
  keys_.pop_front();
  return KeyRead::key;
}

void ScriptedStdConsole::report_error(std::string_view what) {
  errors += program_message(program, what);
  errors += '\n';
}

void ScriptedStdConsole::exit(int status) { throw ProgramExit{status}; }

}  // namespace platform

// The console layer of the integer programs: the line editor, the key wait
// and the break key, around the screen writer.
#include "intcon/console.hpp"

#include <cstdlib>

namespace intcon {

namespace {

using control::backspace;
using control::carriage_return;
using control::line_feed;

// The line editor's keys.
constexpr std::uint8_t ctrl_a = 1;
constexpr std::uint8_t ctrl_d = 4;
constexpr std::uint8_t ctrl_f = 6;
constexpr std::uint8_t ctrl_s = 19;
constexpr std::uint8_t enter = 13;
constexpr std::uint8_t esc = 27;

}  // namespace

Console::Console(platform::PcConsole& pc, ScreenWriter& writer) : pc_(pc), writer_(writer) {}

void Console::exit(int status) {
  writer_.flush_output();
  pc_.exit(status);
  std::abort();  // a console's exit never returns; the compiler cannot see that through the call
}

void Console::act_on_break() {
  writer_.hold_output(false);  // "^C" is written whatever error is pending
  platform::break_flag = 0;
  pc_.discard_typeahead();
  writer_.screen_write('^');
  writer_.screen_write('C');
  writer_.screen_write(carriage_return);
  writer_.screen_write(line_feed);
  exit(255);
}

Console::Read Console::next_key(platform::Key& key) {
  check_break();
  // Whatever the program wrote must be visible to whoever answers it.
  writer_.flush_output();
  platform::KeyRead got = pc_.read_key(key);
  writer_.take_cursor();
  if (got == platform::KeyRead::brk) {
    platform::break_flag = 1;  // the read says the break key came; make sure we act on it
    act_on_break();
  }
  check_break();
  return got == platform::KeyRead::ended ? Read::ended : Read::key;
}

void Console::clear_screen() { writer_.clear_screen(); }

std::uint8_t Console::wait_key() {
  std::uint8_t code = 0;
  if (pending_second_ != 0) {
    code = pending_second_;
    pending_second_ = 0;
  } else if (!input_ended_) {
    platform::Key key;
    if (next_key(key) == Read::key) {
      code = key.code;
      if (code == 0) pending_second_ = key.second;
    } else {
      input_ended_ = true;
    }
  }
  check_break();
  return code;
}

void Console::echo_erase() {
  writer_.screen_write(backspace);
  writer_.screen_write(' ');
  writer_.screen_write(backspace);
}

void Console::read_console_line() {
  recall_mark_ = read_pos_;
  if (input_ended_) return;
  int pos = 0;
  // A byte the recall keys may copy back to the editing position.
  auto recallable = [&] { return pos < recall_mark_ && pos < max_line && buffer_[pos] >= 32; };
  auto recall_one = [&] {
    writer_.screen_write(buffer_[pos]);
    ++pos;
  };
  for (;;) {
    // A key without a character code is ignored whole: its second code must
    // not be left for a later wait_key.
    pending_second_ = 0;
    platform::Key key;
    if (next_key(key) == Read::ended) {
      if (pos == 0) {
        input_ended_ = true;
        return;
      }
      break;  // a last line without a line end counts as entered
    }
    const std::uint8_t c = key.code;
    if (c >= 32) {
      if (pos < max_line) {
        buffer_[pos] = c;
        writer_.screen_write(c);
        ++pos;
        if (recall_mark_ < pos) recall_mark_ = pos;
      }
      continue;
    }
    switch (c) {
      case backspace:
      case ctrl_s:
        if (pos > 0) {
          echo_erase();
          --pos;
        }
        break;
      case esc:
      case ctrl_a:
        while (pos > 0) {
          echo_erase();
          --pos;
        }
        break;
      case ctrl_d:
        if (recallable()) recall_one();
        break;
      case ctrl_f:
        while (recallable()) recall_one();
        break;
      default: break;  // Ctrl-Z, tab, Ctrl-C and the other controls do nothing
    }
    if (c == enter) break;
  }
  writer_.screen_write(carriage_return);
  writer_.screen_write(line_feed);
  buffer_[pos] = carriage_return;
  buffer_[pos + 1] = line_feed;
  read_pos_ = 0;
  end_pos_ = pos + 2;
}

}  // namespace intcon

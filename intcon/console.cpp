// The console layer of the integer programs: the parts off the hot path (the
// screen writer's control bytes, the line editor, the key wait, the break key).
#include "intcon/console.hpp"

#include <cstdlib>

namespace intcon {

namespace {

using control::backspace;
using control::bell;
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

Console::Console(platform::PcConsole& pc)
    : pc_(pc),
      screen_(pc.sinks().screen),
      log_(pc.sinks().byte_log),
      attr_(static_cast<std::uint8_t>(pc.start_attribute() & 0x7F)),
      plain_screen_(screen_ != nullptr && log_ == nullptr),
      stream_only_(screen_ == nullptr && log_ == nullptr),
      statements_paced_(log_ != nullptr) {
  if (stream_only_) stream_gate_ = stream_end();
  if (screen_ != nullptr) find_cursor_cell();
  arm_line();
}

Console::~Console() { flush_output(); }

void Console::flush_output() {
  if (plain_screen_) {
    flush_line();
    arm_line();
  } else {
    flush_stream();
  }
}

void Console::flush_line() {
  StreamByte* const start = stream_buffer_.data();
  const std::ptrdiff_t count = stream_next_ - start;
  if (count == 0) return;
  platform::Cell* const cell = cursor_cell_;
  for (std::ptrdiff_t i = 0; i < count; ++i) cell[i] = platform::Cell{static_cast<std::uint8_t>(start[i]), attr_};
  stream_next_ = start;
  cursor_cell_ = cell + count;
  if (cursor_cell_ != line_end_) {
    screen_->cursor_x += static_cast<int>(count);
  } else {
    screen_->cursor_x = 0;  // the last column was written: on to the next line
    advance_line();
  }
}

void Console::flush_stream() {
  StreamByte* const start = stream_buffer_.data();
  if (stream_next_ == start) return;
  pc_.stream_write(reinterpret_cast<const std::uint8_t*>(start), static_cast<std::size_t>(stream_next_ - start));
  stream_next_ = start;
}

void Console::hold_output(bool held) {
  if (held == held_) return;
  if (held && plain_screen_) flush_line();  // what was written before the error stays written
  held_ = held;
  if (held)
    stream_gate_ = stream_buffer_.data();
  else if (stream_only_)
    stream_gate_ = stream_end();
  else
    arm_line();
}

void Console::write_slow(std::uint8_t byte) {
  if (held_) return;
  if (log_ != nullptr) log_->push_back(static_cast<char>(byte));
  if (screen_ == nullptr) {
    if (stream_next_ == stream_end()) flush_stream();
    *stream_next_++ = StreamByte{byte};
    return;
  }
  flush_line();
  if (is_control(byte))
    screen_control(byte);
  else
    put_cell(byte);
  arm_line();
}

void Console::screen_control(std::uint8_t byte) {
  platform::TextScreen& s = *screen_;
  switch (byte) {
    case bell: pc_.bell(); break;
    case backspace:
      // Never erases, and never goes back up to the line above.
      if (s.cursor_x > 0) {
        --s.cursor_x;
        --cursor_cell_;
      }
      break;
    case carriage_return:
      s.cursor_x = 0;
      find_cursor_cell();
      break;
    case line_feed: advance_line(); break;
    default: break;
  }
}

void Console::exit(int status) {
  flush_output();
  pc_.exit(status);
  std::abort();  // a console's exit never returns; the compiler cannot see that through the call
}

void Console::act_on_break() {
  hold_output(false);  // "^C" is written whatever error is pending
  platform::break_flag = 0;
  pc_.discard_typeahead();
  screen_write('^');
  screen_write('C');
  screen_write(carriage_return);
  screen_write(line_feed);
  exit(255);
}

Console::Read Console::next_key(platform::Key& key) {
  check_break();
  // Whatever the program wrote must be visible to whoever answers it.
  flush_output();
  platform::KeyRead got = pc_.read_key(key);
  // The platform ran while we waited (a resize, a resume): take the cursor as
  // the model has it.
  if (screen_ != nullptr) find_cursor_cell();
  arm_line();
  if (got == platform::KeyRead::brk) {
    platform::break_flag = 1;  // the read says the break key came; make sure we act on it
    act_on_break();
  }
  check_break();
  return got == platform::KeyRead::ended ? Read::ended : Read::key;
}

void Console::clear_screen() {
  if (screen_ == nullptr) return;
  flush_line();
  screen_->clear(attr_);
  find_cursor_cell();
  arm_line();
}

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
  screen_write(backspace);
  screen_write(' ');
  screen_write(backspace);
}

void Console::read_console_line() {
  recall_mark_ = read_pos_;
  if (input_ended_) return;
  int pos = 0;
  // A byte the recall keys may copy back to the editing position.
  auto recallable = [&] { return pos < recall_mark_ && pos < max_line && buffer_[pos] >= 32; };
  auto recall_one = [&] {
    screen_write(buffer_[pos]);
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
        screen_write(c);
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
  screen_write(carriage_return);
  screen_write(line_feed);
  buffer_[pos] = carriage_return;
  buffer_[pos + 1] = line_feed;
  read_pos_ = 0;
  end_pos_ = pos + 2;
}

}  // namespace intcon

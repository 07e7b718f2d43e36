// The screen writer off its hot path: control bytes, the end of the cursor's
// line, the byte log, a full stream buffer and the held mode.
#include "intcon/screen_writer.hpp"

#include <algorithm>
#include <cstring>

namespace intcon {

namespace {

using control::backspace;
using control::bell;
using control::carriage_return;
using control::line_feed;

}  // namespace

ScreenWriter::ScreenWriter(platform::PcConsole& pc) : ScreenWriter(pc, pc.sinks()) {}

ScreenWriter::ScreenWriter(platform::PcConsole& pc, platform::PcConsole::Sinks sinks)
    : pc_(pc),
      screen_(sinks.screen),
      log_(sinks.byte_log),
      attr_(static_cast<std::uint8_t>(pc.start_attribute() & 0x7F)),
      base_(log_ != nullptr      ? Mode::logged
            : screen_ != nullptr ? Mode::screen
                                 : Mode::stream),
      mode_(base_),
      every_statement_(sinks.every_statement) {
  next_ = screen_ != nullptr ? line_buffer_.data() : stream_buffer_.get();
  open_gate();
}

void ScreenWriter::open_gate() {
  switch (mode_) {
    case Mode::stream: gate_ = stream_end_; break;
    case Mode::screen: gate_ = line_buffer_.data() + (platform::TextScreen::columns - screen_->cursor_x); break;
    case Mode::logged:
    case Mode::held: gate_ = screen_ != nullptr ? line_buffer_.data() : stream_buffer_.get(); break;
  }
}

void ScreenWriter::flush_output() {
  if (screen_ != nullptr) {
    flush_line();
    open_gate();
  } else {
    flush_stream();
  }
}

void ScreenWriter::take_cursor() {
  if (screen_ == nullptr) return;
  flush_line();
  line_ = nullptr;
  open_gate();
}

void ScreenWriter::clear_screen() {
  if (screen_ == nullptr) return;
  flush_line();
  screen_->clear(attr_);
  line_ = nullptr;
  open_gate();
}

void ScreenWriter::hold_output(bool held) {
  if (held == (mode_ == Mode::held)) return;
  if (held && screen_ != nullptr) flush_line();  // what was written before the error stays written
  mode_ = held ? Mode::held : base_;
  open_gate();
}

void ScreenWriter::flush_line() {
  Byte* const start = line_buffer_.data();
  const std::ptrdiff_t count = next_ - start;
  if (count == 0) return;
  platform::Cell* const cell = cursor_line() + screen_->cursor_x;
  for (std::ptrdiff_t i = 0; i < count; ++i) cell[i] = platform::Cell{static_cast<std::uint8_t>(start[i]), attr_};
  next_ = start;
  screen_->cursor_x += static_cast<int>(count);
  if (screen_->cursor_x == platform::TextScreen::columns) next_line();
}

void ScreenWriter::flush_stream() {
  Byte* const start = stream_buffer_.get();
  if (next_ == start) return;
  const auto* const bytes = reinterpret_cast<const std::uint8_t*>(start);
  const auto count = static_cast<std::size_t>(next_ - start);
  if (stream_not_ascii_)
    pc_.stream_write(bytes, count);
  else
    pc_.stream_write_ascii(bytes, count);
  stream_not_ascii_ = false;
  next_ = start;
  stream_end_ = start + pc_.stream_piece(stream_capacity);
  if (mode_ == Mode::stream) gate_ = stream_end_;
}

void ScreenWriter::write_slow(std::uint8_t byte) {
  if (mode_ == Mode::held) return;
  if (log_ != nullptr) log_->push_back(static_cast<char>(byte));
  if (screen_ == nullptr) {
    if (next_ == stream_end_) flush_stream();
    if (byte >= 0x80) stream_not_ascii_ = true;
    *next_++ = Byte{byte};
    return;
  }
  flush_line();
  if (is_control(byte))
    screen_control(byte);
  else
    put_cell(byte);
  open_gate();
}

void ScreenWriter::write_run(std::uint8_t byte, std::size_t count) {
  if (byte >= 0x80 && screen_ == nullptr) stream_not_ascii_ = true;
  // Short runs (a field's blanks) fit in what the gate leaves.
  if (gate_ - next_ >= static_cast<std::ptrdiff_t>(count) && (mode_ == Mode::stream || !is_control(byte))) {
    std::memset(next_, byte, count);
    next_ += count;
    return;
  }
  // Held, every byte is dropped; a control byte takes its rule every time.
  if (mode_ == Mode::held || (screen_ != nullptr && is_control(byte))) {
    for (; count > 0; --count) screen_write(byte);
    return;
  }
  // A byte log takes the run in one piece, as it would take its bytes one by
  // one; the screen or stream then takes it as where no log watches.
  if (log_ != nullptr) log_->append(count, static_cast<char>(byte));
  if (screen_ == nullptr)
    run_into_stream(byte, count);
  else
    run_on_screen(byte, count);
}

void ScreenWriter::run_into_stream(std::uint8_t byte, std::size_t count) {
  while (count > 0) {
    if (next_ == stream_end_) flush_stream();
    const std::size_t n = std::min(count, static_cast<std::size_t>(stream_end_ - next_));
    std::memset(next_, byte, n);
    next_ += n;
    count -= n;
  }
}

void ScreenWriter::run_on_screen(std::uint8_t byte, std::size_t count) {
  flush_line();
  platform::TextScreen& s = *screen_;
  constexpr auto columns = static_cast<std::size_t>(platform::TextScreen::columns);
  const platform::Cell cell{byte, attr_};
  while (count > 0) {
    const auto x = static_cast<std::size_t>(s.cursor_x);
    if (x == 0 && count >= columns) {
      if (s.cursor_y == platform::TextScreen::lines - 1) {
        // Whole lines on the bottom line: each scrolls up as it is written,
        // all of them in one scroll.
        const std::size_t n = count / columns;
        scroll_up(n, cell);
        count -= n * columns;
        continue;
      }
      // The whole line: its cells are only noted, not written one by one.
      s.fill_line(s.cursor_y, cell);
      line_ = nullptr;
      count -= columns;
    } else {
      // From the cursor to the line's end, or the run's.
      const std::size_t n = std::min(count, columns - x);
      std::fill_n(cursor_line() + x, n, cell);
      count -= n;
      if (x + n < columns) {
        s.cursor_x = static_cast<int>(x + n);
        break;
      }
    }
    next_line();
  }
  open_gate();
}

void ScreenWriter::put_cell(std::uint8_t byte) {
  platform::TextScreen& s = *screen_;
  cursor_line()[s.cursor_x] = platform::Cell{byte, attr_};
  if (++s.cursor_x == platform::TextScreen::columns) next_line();
}

void ScreenWriter::screen_control(std::uint8_t byte) {
  platform::TextScreen& s = *screen_;
  switch (byte) {
    case bell: pc_.bell(); break;
    case backspace:
      // Never erases, and never goes back up to the line above.
      if (s.cursor_x > 0) --s.cursor_x;
      break;
    case carriage_return: s.cursor_x = 0; break;
    case line_feed: cursor_down(); break;
    default: break;
  }
}

}  // namespace intcon

#include "platform/web/web_host.hpp"

#include <algorithm>
#include <cstring>

#include "platform/core/break_flag.hpp"
#include "platform/web/page.hpp"

namespace platform {

namespace {

// How long the program may write before the page has its turn: a frame of
// the view's during long output.
constexpr double turn_interval_ms = 30;
// As the shell has it for a program ended by SIGINT or SIGQUIT.
constexpr int interrupt_status = 128 + 2, quit_status = 128 + 3;
// Looks at the clock per reading of it, while the program runs on.
constexpr int clock_reads_every = 16;
// The widget's scrollback, as page.js makes it (its `scrollback` option):
// lines scrolled past it in one frame need not be sent, nor parsed.
constexpr std::uint64_t widget_scrollback = 1000;

}  // namespace

WebHost::WebHost() : last_turn_(web::now_ms()) {}

bool WebHost::is_terminal(StandardStream /*stream*/) { return true; }

bool WebHost::is_pipe(StandardStream /*stream*/) { return false; }

// What xterm.js answers to; any type that can paint would do.
const char* WebHost::terminal_type() { return "xterm-256color"; }

TerminalCharset WebHost::terminal_charset() { return TerminalCharset::utf8(); }

bool WebHost::text_is_utf8() { return true; }

void WebHost::start(bool break_key) {
  break_key_ = break_key;
  web::set_signal_keys(true);
}

// The consoles have finished everything before they call this: nothing
// registered with std::atexit is left to do.
void WebHost::exit(int status) {
  restore();
  web::end(status);
}

bool WebHost::write_output(const char* bytes, std::size_t count) {
  write_terminal(std::string_view(bytes, count));
  // The page's turn, once a frame's time has passed since its last.
  if (web::now_ms() - last_turn_ >= turn_interval_ms) {
    web::yield();
    last_turn_ = web::now_ms();
    clock_looks_ = 0;
    // A break key only sets the break flag, which the program heeds at its
    // next key read or write, as it does a signal's.
    static_cast<void>(take_signal());
  }
  return true;
}

const char* WebHost::output_error() { return nullptr; }  // the widget takes everything

bool WebHost::output_reader_gone() { return false; }

void WebHost::write_error_line(std::string_view line, bool after_text) {
  std::string text;
  if (after_text) text += '\n';
  text += line;
  text += '\n';
  write_terminal(text);
}

bool WebHost::open_keyboard_terminal() { return true; }  // it is standard output's

void WebHost::write_keyboard_terminal(const char* bytes, std::size_t count) {
  write_terminal(std::string_view(bytes, count));
}

bool WebHost::write_controlling_terminal(std::string_view bytes) {
  write_terminal(bytes);
  column_ = 0;  // the screen clear, which ends at the top left
  return true;
}

// The page never suspends a program: `on_stop` is never written.
void WebHost::set_leave_sequence(ScreenOn /*screen*/, std::string_view bytes, std::string_view /*on_stop*/) {
  leave_ = bytes;
  leave_pending_ = true;
}

TerminalSize WebHost::window_size(ScreenOn /*screen*/) { return {80, 25}; }

std::uint64_t WebHost::scrollback_lines() { return widget_scrollback; }

// The widget never changes behind the view's back, and no program is suspended.
TerminalChanges WebHost::take_terminal_changes() { return {}; }

// The page's clock is a call out of the module into the page, far dearer
// than the native host's: in long output, where the console looks at it
// every few lines, it is read at every clock_reads_every-th look only, and
// afresh after every wait and every turn of the page's.
std::chrono::milliseconds WebHost::now() {
  if (clock_looks_ == 0) clock_ = web::now_ms();
  clock_looks_ = (clock_looks_ + 1) % clock_reads_every;
  return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(clock_));
}

bool WebHost::enter_raw(RawKeys keys) {
  raw_ = true;
  leave_pending_ = true;
  web::set_signal_keys(keys == RawKeys::break_key);
  return true;
}

void WebHost::restore() {
  if (leave_pending_) write_terminal(leave_);
  leave_pending_ = false;
  raw_ = false;
  web::set_signal_keys(true);
}

InputRead WebHost::read_input(std::uint8_t* buffer, std::size_t capacity, int timeout_ms) {
  const InputRead read = raw_ ? read_raw(buffer, capacity, timeout_ms) : read_line(buffer, capacity);
  last_turn_ = web::now_ms();
  clock_looks_ = 0;
  return read;
}

void WebHost::discard_typed_ahead() {
  web::discard_input();
  line_ = web::LineDiscipline();
  line_left_.clear();
}

// Typed ahead, a key is the widget's: like a terminal, it cannot take it back.
void WebHost::give_back_input(std::size_t /*count*/) {}

void WebHost::write_terminal(std::string_view bytes) {
  if (bytes.empty()) return;
  out_.clear();
  for (char c : bytes) {
    if (c == '\n') out_ += '\r';
    out_ += c;
  }
  if (!raw_) column_ = web::column_after(out_, column_);
  web::write_terminal(out_);
}

InputRead WebHost::read_raw(std::uint8_t* buffer, std::size_t capacity, int timeout_ms) {
  InputRead read;
  for (;;) {
    if (take_signal()) {
      read.result = InputRead::Result::woken;
      return read;
    }
    int byte;
    while (read.count < capacity && (byte = web::take_byte()) >= 0)
      buffer[read.count++] = static_cast<std::uint8_t>(byte);
    if (read.count > 0) {
      read.result = InputRead::Result::bytes;
      return read;
    }
    if (web::wait_input(timeout_ms) == web::Wait::timeout) {
      read.result = InputRead::Result::timeout;
      return read;
    }
  }
}

// Line mode: the typed line is echoed and edited here, as a terminal does,
// and handed over once Enter (or Ctrl-D) ends it.
InputRead WebHost::read_line(std::uint8_t* buffer, std::size_t capacity) {
  InputRead read;
  std::string echo;
  while (line_left_.empty()) {
    if (take_signal()) {
      read.result = InputRead::Result::woken;
      return read;
    }
    const int byte = web::take_byte();
    if (byte < 0) {
      static_cast<void>(web::wait_input(-1));
      continue;
    }
    echo.clear();
    const auto result = line_.feed(static_cast<std::uint8_t>(byte), echo, column_);
    web::write_terminal(echo);
    if (result == web::LineDiscipline::Result::end_of_input) {
      read.result = InputRead::Result::ended;
      return read;
    }
    if (result == web::LineDiscipline::Result::line) line_left_ = line_.line();
  }
  read.count = std::min(capacity, line_left_.size());
  std::memcpy(buffer, line_left_.data(), read.count);
  line_left_.erase(0, read.count);
  read.result = InputRead::Result::bytes;
  return read;
}

bool WebHost::take_signal() {
  switch (web::take_signal()) {
    case web::Signal::none: return false;
    case web::Signal::interrupt:
      if (!break_key_) end_by_signal(interrupt_status, "^C");
      break_flag = 1;
      return true;
    case web::Signal::quit: end_by_signal(quit_status, "^\\");
  }
  return false;
}

void WebHost::end_by_signal(int status, std::string_view echo) {
  // The terminal echoes the key in line mode; in raw mode it echoes nothing.
  if (!raw_) web::write_terminal(echo);
  exit(status);
}

}  // namespace platform

// The integer programs' console on Windows.
//
// Output: on the console, the screen model drawn as cells of the console's
// screen buffer (WriteConsoleOutputW), only the rows that changed; on
// anything else, a byte stream written as it is handed over. Keyboard: on the
// console, its key events as PC keys, Ctrl-C and Ctrl-Break as the break key;
// on anything else, each byte a key. Every way out restores the console.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/break_flag.hpp"
#include "platform/core/cp852.hpp"
#include "platform/core/key_input.hpp"
#include "platform/core/program_end.hpp"
#include "platform/core/utf8.hpp"
#include "platform/windows/console_keys.hpp"
#include "platform/windows/windows.hpp"
#include "platform/windows/windows_host.hpp"

namespace platform {

namespace {

constexpr DWORD frame_interval_ms = 30;  // the view during long output
// output_done() calls between looks at the clock: statement ends where a byte
// log watches the screen, line feeds where none does.
constexpr unsigned statements_per_clock_look = 512;
constexpr unsigned lines_per_clock_look = 8;
constexpr DWORD pipe_poll_ms = 10;  // a pipe cannot be waited on beside the break event

// The screen model drawn on the console's screen buffer. The model's rows
// are painted into an area of the buffer's rows, at most 80 columns by 25
// lines, as many as the console's window shows; on a shorter window, the
// model's lines that keep the cursor's line and those above it in view.
// When the model scrolls, the area moves down the buffer (scrolling the
// buffer's contents up when it is full) and the lines leaving its top stay
// above it, where the console keeps what scrolled out of its window.
class CellView {
 public:
  void start(HANDLE out) {
    out_ = out;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(out_, &info)) {
      // The console's own colours show the model's light grey on black.
      own_attr_ = info.wAttributes;
      top_ = info.srWindow.Top;
    }
  }

  void ring_bell() { bell_ = true; }

  void draw(const TextScreen& model) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out_, &info)) return;
    const int width = info.srWindow.Right - info.srWindow.Left + 1;
    const int height = info.srWindow.Bottom - info.srWindow.Top + 1;
    const int columns = std::clamp(std::min(width, static_cast<int>(info.dwSize.X)), 1, TextScreen::columns);
    const int rows = std::clamp(height, 1, TextScreen::lines);
    buffer_rows_ = info.dwSize.Y;
    buffer_columns_ = info.dwSize.X;
    if (columns != columns_ || rows != rows_) {
      columns_ = columns;
      rows_ = rows;
      top_ = std::min(top_, buffer_rows_ - rows_);
      valid_ = false;
    }
    const int first = std::clamp(model.cursor_y - rows_ + 1, 0, TextScreen::lines - rows_);
    const std::uint64_t origin = model.scroll_count() + static_cast<std::uint64_t>(first);
    if (!valid_ || model.clear_count() != clears_ || origin < origin_) {
      valid_ = false;
    } else if (origin > origin_) {
      advance(model, origin - origin_);
    }
    origin_ = origin;
    clears_ = model.clear_count();
    if (!valid_) {
      shadow_.assign(static_cast<std::size_t>(rows_ * columns_), CHAR_INFO{});
      shown_.assign(static_cast<std::size_t>(rows_), false);
      valid_ = true;
      follow_ = true;  // the whole window is the program's now, as a cleared terminal is
      blank_rows(top_, top_ + rows_);
    }
    for (int r = 0; r < rows_; ++r) paint_row(top_ + r, model.line(first + r), r);
    show_area(info);
    const int cy = model.cursor_y - first;
    const int cx = std::min(model.cursor_x, columns_ - 1);
    SetConsoleCursorPosition(out_, COORD{static_cast<SHORT>(cx), static_cast<SHORT>(top_ + cy)});
    if (bell_) {
      DWORD written = 0;
      WriteConsoleW(out_, L"\a", 1, &written, nullptr);
      bell_ = false;
    }
  }

  // The cursor for the shell: at the model's cursor, or at the start of the
  // row below the model's text when there is some below the cursor.
  void leave(const TextScreen& model) {
    if (rows_ == 0) return;
    const int first = std::clamp(model.cursor_y - rows_ + 1, 0, TextScreen::lines - rows_);
    int last = -1;
    for (int y = first; y < first + rows_; ++y)
      if (!model.text(y).empty()) last = y;
    COORD at{static_cast<SHORT>(std::min(model.cursor_x, columns_ - 1)),
             static_cast<SHORT>(top_ + model.cursor_y - first)};
    if (last > model.cursor_y) {
      // Below the text; past the buffer's end, the buffer scrolls, as on a
      // line feed there.
      int row = top_ + last - first + 1;
      if (row >= buffer_rows_) {
        scroll_buffer(1);
        row = buffer_rows_ - 1;
      }
      at = COORD{0, static_cast<SHORT>(row)};
    }
    // The window follows a cursor below it, as it does a line feed.
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(out_, &info) && at.Y > info.srWindow.Bottom) {
      const SHORT down = static_cast<SHORT>(at.Y - info.srWindow.Bottom);
      SMALL_RECT by{0, down, 0, down};
      SetConsoleWindowInfo(out_, FALSE, &by);
    }
    SetConsoleCursorPosition(out_, at);
  }

  // The column the shell's cursor is left in (0 when it starts a line).
  int shell_column(const TextScreen& model) const {
    for (int y = model.cursor_y + 1; y < TextScreen::lines; ++y)
      if (!model.text(y).empty()) return 0;
    return model.cursor_x;
  }

 private:
  CHAR_INFO cell(const Cell& c) const {
    CHAR_INFO ci{};
    ci.Char.UnicodeChar = static_cast<WCHAR>(cp852::glyph(c.ch));
    ci.Attributes = c.attr == default_attr ? own_attr_ : c.attr;
    return ci;
  }

  // Buffer row `row` shows `cells`; `r` is its row of the area (-1 for a
  // row above it, which has no shadow).
  void paint_row(int row, const Cell* cells, int r) {
    if (row < 0 || row >= buffer_rows_) return;
    CHAR_INFO line[TextScreen::columns];
    for (int x = 0; x < columns_; ++x) line[x] = cells ? cell(cells[x]) : cell(Cell{});
    if (r >= 0) {
      CHAR_INFO* shadow = &shadow_[static_cast<std::size_t>(r * columns_)];
      bool same = shown_[static_cast<std::size_t>(r)];
      for (int x = 0; same && x < columns_; ++x)
        same = shadow[x].Char.UnicodeChar == line[x].Char.UnicodeChar && shadow[x].Attributes == line[x].Attributes;
      if (same) return;
      std::copy(line, line + columns_, shadow);
      shown_[static_cast<std::size_t>(r)] = true;
    }
    SMALL_RECT to{0, static_cast<SHORT>(row), static_cast<SHORT>(columns_ - 1), static_cast<SHORT>(row)};
    WriteConsoleOutputW(out_, line, COORD{static_cast<SHORT>(columns_), 1}, COORD{0, 0}, &to);
  }

  // The model has scrolled by n lines since the last frame.
  void advance(const TextScreen& model, std::uint64_t n) {
    const int moved = static_cast<int>(std::min<std::uint64_t>(n, static_cast<std::uint64_t>(buffer_rows_)));
    const int overflow = top_ + rows_ + moved - buffer_rows_;
    if (overflow > 0) scroll_buffer(overflow);
    // The rows the area leaves: the lines that scrolled off, as the model
    // still holds them (those written and gone between two frames included).
    const int old_top = top_;
    top_ += moved;
    for (int i = 0; i < moved; ++i)
      paint_row(old_top + i,
                model.numbered_line(origin_ + n - static_cast<std::uint64_t>(moved) + static_cast<std::uint64_t>(i)),
                -1);
    follow_ = true;
    blank_rows(std::max(top_, old_top + rows_), top_ + rows_);  // the rows the area takes anew
    // What the area showed moves up with the model.
    const auto shift = static_cast<std::size_t>(std::min(moved, rows_) * columns_);
    std::rotate(shadow_.begin(), shadow_.begin() + static_cast<std::ptrdiff_t>(shift), shadow_.end());
    std::rotate(shown_.begin(), shown_.begin() + std::min(moved, rows_), shown_.end());
    for (int r = std::max(0, rows_ - moved); r < rows_; ++r) shown_[static_cast<std::size_t>(r)] = false;
  }

  // The buffer's contents up by n rows; its top rows are gone, as from any
  // console whose buffer is full.
  void scroll_buffer(int n) {
    n = std::min(n, buffer_rows_);
    SMALL_RECT from{0, static_cast<SHORT>(n), static_cast<SHORT>(buffer_columns_ - 1),
                    static_cast<SHORT>(buffer_rows_ - 1)};
    CHAR_INFO fill{};
    fill.Char.UnicodeChar = L' ';
    fill.Attributes = own_attr_;
    if (n < buffer_rows_) ScrollConsoleScreenBufferW(out_, &from, nullptr, COORD{0, 0}, &fill);
    blank_rows(buffer_rows_ - n, buffer_rows_);
    top_ = std::max(0, top_ - n);
  }

  // The window over the area when the area has left it; the rows below the
  // area then are new ones, blank in the console's colours.
  void show_area(const CONSOLE_SCREEN_BUFFER_INFO& info) {
    const SMALL_RECT w = info.srWindow;
    const bool inside = top_ >= w.Top && top_ + rows_ - 1 <= w.Bottom;
    if (!follow_ && inside) return;
    follow_ = false;
    // The area at the window's top, as a terminal shows the screen.
    const int height = w.Bottom - w.Top + 1;
    const int new_top = std::clamp(top_, 0, std::max(0, buffer_rows_ - height));
    SMALL_RECT to{w.Left, static_cast<SHORT>(new_top), w.Right, static_cast<SHORT>(new_top + height - 1)};
    SetConsoleWindowInfo(out_, TRUE, &to);
    // The window's rows below the area: blank, in the console's colours.
    blank_rows(top_ + rows_, new_top + height);
  }

  // Buffer rows [from, to), their whole width, blank in the console's colours.
  void blank_rows(int from, int to) {
    for (int y = std::max(from, 0); y < std::min(to, buffer_rows_); ++y) {
      DWORD done = 0;
      const COORD at{0, static_cast<SHORT>(y)};
      FillConsoleOutputCharacterW(out_, L' ', static_cast<DWORD>(buffer_columns_), at, &done);
      FillConsoleOutputAttribute(out_, own_attr_, static_cast<DWORD>(buffer_columns_), at, &done);
    }
  }

  HANDLE out_ = nullptr;
  WORD own_attr_ = default_attr;
  int top_ = 0;  // the buffer row of the area's first row
  int rows_ = 0, columns_ = 0;
  int buffer_rows_ = 0, buffer_columns_ = 0;
  std::uint64_t origin_ = 0;  // the model's line number in the area's first row
  std::uint64_t clears_ = 0;
  bool valid_ = false;
  bool follow_ = false;  // the window is to be put over the area again
  bool bell_ = false;
  std::vector<CHAR_INFO> shadow_;
  std::vector<bool> shown_;
};

class WindowsPcConsole;
WindowsPcConsole* live_console = nullptr;  // for the atexit hook
void finish_at_exit();

class WindowsPcConsole final : public PcConsole {
 public:
  explicit WindowsPcConsole(std::string_view program) : program_(program) {
    output_.open();
    input_ = windows::standard_handle(STD_INPUT_HANDLE);
    input_console_ = windows::is_console(input_);
    input_pipe_ = !input_console_ && input_ != nullptr && GetFileType(input_) == FILE_TYPE_PIPE;
    const bool output_console = windows::is_console(output_.handle);
    break_flag = 0;
    windows::save_console_modes();
    windows::install_break_handler(/*interrupt_ends=*/false);
    // Standard output redirected, the keyboard the console: the screen is
    // shown there all the same, and the byte stream, which the screen writer
    // then logs, goes to the redirected output unchanged.
    if (output_console)
      screen_ = output_.handle;
    else if (input_console_)
      screen_ = windows::open_console_output();
    if (screen_ != nullptr) {
      view_active_ = true;
      view_.start(screen_);
      pace_every_ = output_console ? lines_per_clock_look : statements_per_clock_look;
      log_stream_ = !output_console;
    }
    if (input_console_) {
      // Key events one by one, no echo; Ctrl-C stays the console's, which
      // hands it to the break handler; resizes come as events.
      DWORD mode = 0;
      GetConsoleMode(input_, &mode);
      mode &= ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
      SetConsoleMode(input_, mode | ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT);
    }
    live_console = this;
    // Registered after the modes' restore, so runs before it.
    static_cast<void>(std::atexit(finish_at_exit));
  }

  // ---- Output ----

  Sinks sinks() override {
    if (!view_active_) return {};
    return {&model_, log_stream_ ? &stream_copy_ : nullptr};
  }

  void stream_write(const std::uint8_t* bytes, std::size_t count) override {
    write_stream(reinterpret_cast<const char*>(bytes), count);
  }

  void bell() override {
    if (view_active_) view_.ring_bell();
  }

  void output_done() override {
    if (pace_every_ == 0 || ++pace_count_ < pace_every_) return;
    pace_count_ = 0;
    if (stream_copy_.size() >= stream_copy_limit) drain_stream_copy();
    if (GetTickCount() - last_frame_ >= frame_interval_ms) present();
  }

  void present() override {
    if (!view_active_) return;
    drain_stream_copy();
    view_.draw(model_);
    last_frame_ = GetTickCount();
  }

  // ---- Keyboard ----

  KeyRead read_key(Key& key) override {
    while (true) {
      if (!keys_.empty()) {
        key = keys_.front();
        keys_.pop_front();
        return KeyRead::key;
      }
      if (break_flag) return KeyRead::brk;
      if (ended_) return KeyRead::ended;
      present();
      wait_for_input();
    }
  }

  void discard_typeahead() override {
    keys_.clear();
    if (input_console_) {
      FlushConsoleInputBuffer(input_);
    } else {
      // What the pipe has already handed over is typed ahead too; what is
      // still in the pipe is not read (it may never end).
      piped_.discard();
    }
  }

  std::uint8_t start_attribute() override { return default_attr; }  // shown in the console's own colours

  // ---- End ----

  [[noreturn]] void exit(int status) override { end(status, {}); }

  // Everything on the screen or into the stream, the cursor placed for the
  // shell, the console's modes restored. Once.
  void finish() {
    if (finished_) return;
    finished_ = true;
    if (view_active_) {
      present();
      view_.leave(model_);
    }
    windows::restore_console_modes();
  }

 private:
  void write_out(const char* bytes, std::size_t count) {
    if (count == 0 || output_.write(bytes, count)) return;
    // A reader gone ends the program here, with the write error (Windows has
    // no signal to end it by); once the end has begun, the end reports it.
    if (output_.error == EPIPE && !finished_) exit(1);
  }

  // The byte stream. In UTF-8 a code page byte goes out as its character,
  // everything below 128 as it is.
  void write_stream(const char* bytes, std::size_t count) {
    const char* end = bytes + count;
    if (!utf8_stream_ || std::none_of(bytes, end, [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
      write_out(bytes, count);
      return;
    }
    encoded_.clear();
    for (const char* p = bytes; p != end; ++p) {
      const auto b = static_cast<std::uint8_t>(*p);
      if (b < 0x80)
        encoded_ += *p;
      else
        append_utf8(cp852::to_unicode(b), encoded_);
    }
    write_out(encoded_.data(), encoded_.size());
  }

  void drain_stream_copy() {
    if (stream_copy_.empty()) return;
    write_stream(stream_copy_.data(), stream_copy_.size());
    stream_copy_.clear();
  }

  void report(const std::string& line) {
    windows::write_error_line(line, view_active_ && view_.shell_column(model_) > 0);
  }

  [[noreturn]] void end(int status, const std::string& message) {
    finish();
    if (!message.empty()) report(message);
    const ProgramEnd checked =
        checked_end(program_, status, output_.error != 0 ? windows::error_text(output_.error) : nullptr);
    if (!checked.message.empty()) report(checked.message);
    std::exit(checked.status);
  }

  [[noreturn]] void fail_reading(int error) { end(1, cannot_read_message(program_, windows::error_text(error))); }

  // Blocks until a key press, the break key or the end of the input.
  void wait_for_input() {
    if (!input_console_) {
      wait_for_piped_input();
      return;
    }
    HANDLE handles[2] = {input_, windows::break_event()};
    const DWORD woke = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    if (woke == WAIT_OBJECT_0 + 1) {
      windows::clear_break_event();  // the caller looks at the break flag
      return;
    }
    if (woke != WAIT_OBJECT_0) {
      ended_ = true;
      return;
    }
    INPUT_RECORD records[64];
    DWORD got = 0;
    if (!ReadConsoleInputW(input_, records, static_cast<DWORD>(std::size(records)), &got)) {
      ended_ = true;
      return;
    }
    for (DWORD i = 0; i < got; ++i) take(records[i]);
  }

  void take(const INPUT_RECORD& record) {
    if (record.EventType != KEY_EVENT) return;  // a resize is seen by the next frame
    const KEY_EVENT_RECORD& k = record.Event.KeyEvent;
    const windows_keys::KeyEvent event{k.bKeyDown != 0, k.wVirtualKeyCode, static_cast<char16_t>(k.uChar.UnicodeChar),
                                       k.dwControlKeyState};
    const KeyDecoder::Step step = windows_keys::map_key_event(event);
    for (WORD n = 0; n < std::max<WORD>(k.wRepeatCount, 1); ++n)
      for (int i = 0; i < step.count; ++i) keys_.push_back(step.keys[i]);
  }

  // Not the console: read in large pieces, a key at a time taken from them.
  // A pipe is looked at every few milliseconds, so the break key is heeded
  // while it is empty.
  void wait_for_piped_input() {
    if (!piped_.holds_bytes()) {
      if (input_pipe_) {
        DWORD available = 0;
        if (PeekNamedPipe(input_, nullptr, 0, nullptr, &available, nullptr) && available == 0) {
          if (WaitForSingleObject(windows::break_event(), pipe_poll_ms) == WAIT_OBJECT_0) windows::clear_break_event();
          return;
        }
      }
      int error = 0;
      const long n = windows::read_some(input_, reinterpret_cast<char*>(piped_.buffer()), PipedKeys::capacity, error);
      if (n < 0) fail_reading(error);
      if (n == 0) {
        ended_ = true;
        return;
      }
      piped_.filled(static_cast<std::size_t>(n));
    }
    piped_.take_key(keys_);
  }

  std::string program_;
  HANDLE input_ = nullptr;
  bool input_console_ = false;
  bool input_pipe_ = false;
  bool ended_ = false;
  bool finished_ = false;
  windows::StandardOutput output_;
  HANDLE screen_ = nullptr;  // where the screen is shown: standard output or the console
  bool view_active_ = false;
  bool log_stream_ = false;  // the byte stream goes to redirected output while the console shows the screen
  unsigned pace_every_ = 0, pace_count_ = 0;
  bool utf8_stream_ = windows::stream_is_utf8();
  std::string stream_copy_;
  static constexpr std::size_t stream_copy_limit = 16384;
  std::string encoded_;

  TextScreen model_;
  CellView view_;
  DWORD last_frame_ = 0;

  std::deque<Key> keys_;
  PipedKeys piped_{utf8_stream_};
};

void finish_at_exit() {
  if (live_console) live_console->finish();
}

}  // namespace

std::unique_ptr<PcConsole> open_windows_pc_console(std::string_view program) {
  return std::make_unique<WindowsPcConsole>(program);
}

}  // namespace platform

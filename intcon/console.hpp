// The console layer of the integer programs: the screen writer with its own
// wrap and scroll rules, the line editor with recall and the input line
// buffer, the screen clear, the key wait with two-code keys, and the break key.
//
// The screen writer sits on the hot path of every program (startri writes a
// character per statement, over a billion of them), so it and the end of a
// write statement are inline here: a byte goes into our own stream buffer,
// which reaches the platform only when it is full, before a key read and at
// the end. On a screen no byte log watches, the same buffer holds the
// characters of the cursor's line until they go into their cells (see
// flush_line); a logged screen takes each byte straight into its cell.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/break_flag.hpp"
#include "platform/core/pc_console.hpp"
#include "platform/core/text_screen.hpp"

namespace intcon {

// The bytes the screen writer gives a rule of their own; CR LF also ends
// every stored and every written line.
namespace control {
inline constexpr std::uint8_t bell = 7;
inline constexpr std::uint8_t backspace = 8;
inline constexpr std::uint8_t line_feed = 10;
inline constexpr std::uint8_t carriage_return = 13;
}  // namespace control

class Console {
 public:
  explicit Console(platform::PcConsole& pc);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  // Hands whatever the stream buffer still holds to the platform.
  ~Console();

  // The input line buffer: the line typed last, followed by CR LF.
  static constexpr int buffer_size = 128;
  // The most characters a line can hold: the buffer less its CR LF.
  static constexpr int max_line = buffer_size - 2;

  // Lets the user type and edit one line into the input line buffer.
  void read_console_line();
  // Shows one byte at the cursor by the screen writer's rules.
  void screen_write(std::uint8_t byte) {
    // The plain byte stream, or on a plain screen the characters of the
    // cursor's line, held in the same buffer until the line is left (see
    // flush_line): one compare and one store, as putc. For a constant byte
    // the control test folds away.
    if (stream_next_ < stream_gate_ && (stream_only_ || !is_control(byte))) [[likely]] {
      *stream_next_++ = StreamByte{byte};
      return;
    }
    write_slow(byte);
  }
  // While a read's error is pending, every write is to do nothing. Held, the
  // writes go the slow way, which drops them: the plain path keeps its one
  // compare and one store, and no write needs to test the error itself.
  void hold_output(bool held);
  // Acts on the break flag: "^C", CR LF, exit status 255.
  void check_break() {
    if (platform::break_flag != 0) [[unlikely]]
      act_on_break();
  }
  // Blanks the screen in the console's colours; the cursor to the top left.
  void clear_screen();
  // Waits for one key press without echo; a key without a character code
  // yields 0 and leaves its second code for the next wait.
  std::uint8_t wait_key();

  // The end of a write statement: its output is in the model (or our stream
  // buffer), the view may refresh if it is due, and the break key is heeded.
  void statement_end() {
    // A logged screen or stream counts statements (the scripted console acts
    // on them exactly); a plain screen counts its line feeds instead, which
    // costs nothing per character.
    if (statements_paced_) [[unlikely]]
      pc_.output_done();
    check_break();
  }

  // Puts all output on the screen (or stream) and ends the program.
  [[noreturn]] void exit(int status);

  // The input line buffer as the reader of whole numbers takes it: the bytes
  // of the line typed last that are not consumed yet, one at a time. When
  // none is left, read_console_line brings the next line.
  bool has_unread_byte() const { return read_pos_ < end_pos_; }
  // The byte at the read position; only while has_unread_byte().
  std::uint8_t next_byte() const { return buffer_[read_pos_]; }
  void consume_byte() { ++read_pos_; }

  // The read and end positions, and the bytes held up to the end position
  // (the line typed last with its CR LF), for looking at.
  int read_pos() const { return read_pos_; }
  int end_pos() const { return end_pos_; }
  std::string_view held_line() const {
    return {reinterpret_cast<const char*>(buffer_), static_cast<std::size_t>(end_pos_)};
  }
  // True once the keyboard's input has ended (a pipe or file ran out).
  bool input_ended() const { return input_ended_; }

  // The leading bytes of the buffer that the recall keys may copy back.
  int recall_mark() const { return recall_mark_; }
  // The second code of a two-code key taken by wait_key, 0 when none.
  std::uint8_t pending_second() const { return pending_second_; }
  // The colours text is written in: the start attribute, blinking off.
  std::uint8_t attribute() const { return attr_; }

 private:
  enum class Read { key, ended };

  // Bell, backspace, LF and CR are the only bytes with a rule of their own.
  static bool is_control(std::uint8_t byte) {
    using namespace control;
    constexpr unsigned controls = 1u << bell | 1u << backspace | 1u << line_feed | 1u << carriage_return;
    return byte <= carriage_return && ((controls >> byte) & 1u) != 0;
  }
  // Shows a character at the cursor; from the last column on to the next line.
  void put_cell(std::uint8_t byte) {
    platform::Cell* next = cursor_cell_;
    *next++ = platform::Cell{byte, attr_};
    if (next != line_end_) [[likely]] {
      cursor_cell_ = next;
      // Stored, not incremented: a read-modify-write of the model's cursor
      // for every character would chain each character to the one before.
      screen_->cursor_x = static_cast<int>(next - line_start_);
    } else {
      screen_->cursor_x = 0;
      advance_line();
    }
  }
  // The cursor one line down; on the bottom line the screen scrolls up instead.
  void advance_line() {
    platform::TextScreen& s = *screen_;
    if (s.cursor_y + 1 < platform::TextScreen::lines)
      ++s.cursor_y;
    else
      s.scroll_up(attr_);  // the ring turns: the bottom line is another row now
    find_cursor_cell();
    if (plain_screen_) pc_.output_done();
  }
  // The cell under the model's cursor and the end of its line, kept so that a
  // character costs one store and no ring arithmetic.
  void find_cursor_cell() {
    platform::TextScreen& s = *screen_;
    platform::Cell* const line = s.line(s.cursor_y);
    line_start_ = line;
    cursor_cell_ = line + s.cursor_x;
    line_end_ = line + platform::TextScreen::columns;
  }
  // Every byte the plain path does not take: the byte log, a full stream
  // buffer, the control bytes and the end of the cursor's line on the screen.
  void write_slow(std::uint8_t byte);
  void screen_control(std::uint8_t byte);
  void flush_stream();
  // On a plain screen: the characters held for the cursor's line go into
  // their cells (and on to the next line if they reached its end), and the
  // buffer takes at most the rest of the line. Done at every control byte,
  // key read, clear and end, so whoever looks at the model then (the view, a
  // test) sees every character written.
  void flush_line();
  void arm_line() {
    if (plain_screen_ && !held_) stream_gate_ = stream_buffer_.data() + (line_end_ - cursor_cell_);
  }
  // Everything held back goes out: to the platform's stream, or the screen's cells.
  void flush_output();
  [[noreturn]] void act_on_break();
  // One key from the keyboard, with the break key heeded on either side.
  Read next_key(platform::Key& key);
  void echo_erase();

  // The stream buffer's own byte type: a store through it cannot alias the
  // console's other members (as a char type's would), so the compiler keeps
  // them in registers across a run of writes.
  enum class StreamByte : std::uint8_t {};
  static constexpr std::size_t stream_capacity = 65536;
  StreamByte* stream_end() { return stream_buffer_.data() + stream_capacity; }

  platform::PcConsole& pc_;
  platform::TextScreen* screen_;  // nullptr: the screen is a byte stream
  std::string* log_;
  std::uint8_t attr_;
  bool plain_screen_;      // a screen model and no byte log
  bool stream_only_;       // a byte stream and no byte log
  bool held_ = false;      // see hold_output
  bool statements_paced_;  // statement ends, not line feeds, are counted for the view's refresh
  platform::Cell* line_start_ = nullptr;
  platform::Cell* cursor_cell_ = nullptr;
  platform::Cell* line_end_ = nullptr;
  std::uint8_t pending_second_ = 0;
  bool input_ended_ = false;
  // The input line buffer. Never cleared: bytes of earlier lines stay behind
  // the end for recall.
  std::uint8_t buffer_[buffer_size] = {};
  int read_pos_ = 0;
  int end_pos_ = 0;
  int recall_mark_ = 0;
  std::array<StreamByte, stream_capacity> stream_buffer_;
  StreamByte* stream_next_ = stream_buffer_.data();
  // Where the plain path must stop: the buffer's end; on a plain screen the
  // end of the cursor's line; its start when every byte has to go the long
  // way (a byte log).
  StreamByte* stream_gate_ = stream_buffer_.data();
};

}  // namespace intcon

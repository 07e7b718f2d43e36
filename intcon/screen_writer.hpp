// The integer programs' screen writer: every byte of output put at the cursor
// by the console's own rules (bell, backspace, CR, LF, wrap after the 80th
// column, scroll at the bottom), into the platform's screen model or, when
// there is none, into the byte stream.
//
// It sits on the hot path of every program (startri writes a character per
// statement, over a billion of them), so the common case is inline here: a
// byte goes into a buffer of our own with one compare and one store, as putc.
// Which buffer, and what happens when the compare fails, is the writer's mode.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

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

class ScreenWriter {
 public:
  // How the writer takes a byte.
  enum class Mode : std::uint8_t {
    // No screen, no byte log: bytes gather in the stream buffer, which goes
    // to the platform when full, before a key read and at the end.
    stream,
    // A screen no byte log watches: the characters of the cursor's line
    // gather in the line buffer and go into their cells when the line is
    // left or someone may look (flush_line).
    screen,
    // A byte log watches, screen or stream: every byte the slow way, logged
    // and taken on its own; a run of one byte logged in one piece and taken
    // in blocks as the plain screen or stream takes it.
    logged,
    // A read's error is pending: every byte is dropped (see hold_output).
    held,
  };

  // The buffers' own byte type: a store through it cannot alias the writer's
  // other members (as a char type's would), so the compiler keeps them in
  // registers across a run of writes. Whoever builds a field in place
  // stores through it too.
  enum class Byte : std::uint8_t {};

  explicit ScreenWriter(platform::PcConsole& pc);
  ScreenWriter(const ScreenWriter&) = delete;
  ScreenWriter& operator=(const ScreenWriter&) = delete;
  ScreenWriter(platform::PcConsole& pc, platform::PcConsole::Sinks sinks);
  // Hands whatever is still gathered to the platform or the screen.
  ~ScreenWriter() { flush_output(); }

  // Shows one byte at the cursor by the screen writer's rules.
  void screen_write(std::uint8_t byte) {
    // One compare and one store; for a constant byte the control test folds
    // away. Only the stream takes control bytes this way: on the screen they
    // move the cursor.
    if (next_ < gate_ && (mode_ == Mode::stream || !is_control(byte))) [[likely]] {
      if (byte >= 0x80) [[unlikely]]
        stream_not_ascii_ = true;
      *next_++ = Byte{byte};
      return;
    }
    write_slow(byte);
  }

  // The bytes in order, as screen_write would show them one by one; into the
  // stream, where they fit in the buffer, in one copy.
  void write_bytes(const std::uint8_t* bytes, std::size_t count) {
    if (mode_ == Mode::stream && static_cast<std::size_t>(gate_ - next_) >= count) [[likely]] {
      std::uint8_t any = 0;
      for (std::size_t i = 0; i < count; ++i) {
        next_[i] = Byte{bytes[i]};  // not memcpy: it may alias anything
        any |= bytes[i];
      }
      if (any >= 0x80) stream_not_ascii_ = true;
      next_ += count;
      return;
    }
    for (std::size_t i = 0; i < count; ++i) screen_write(bytes[i]);
  }

  // A short field of printable ASCII bytes written in place: while
  // has_field_room(), 16 bytes of the buffer at field_start() to build it
  // in, then commit_field with its length (at most 16); else the field must
  // go byte by byte. Logged or held, the gate is at or behind the next byte
  // (open_gate), so only the plain stream and screen ever have the room.
  static constexpr std::size_t field_room = 16;
  bool has_field_room() const { return gate_ - next_ >= static_cast<std::ptrdiff_t>(field_room); }
  Byte* field_start() { return next_; }
  void commit_field(std::size_t count) { next_ += count; }

  // The same byte `count` times, as that many screen_write calls would show
  // it, in blocks: a run of characters is stored a line or a buffer at a
  // time instead of byte by byte.
  void write_run(std::uint8_t byte, std::size_t count);

  // While a read's error is pending, every write is to do nothing. Held, the
  // writes go the slow way, which drops them: the plain path keeps its one
  // compare and one store, and no write needs to test the error itself.
  void hold_output(bool held);

  // The end of a write statement: its output is in the model or a buffer of
  // ours, and the view may refresh if it is due. A logged screen or stream
  // counts statements (the scripted console acts on them exactly); a plain
  // screen counts its line feeds instead, which costs nothing per character.
  void statement_end() {
    if (base_ == Mode::logged) [[unlikely]]
      pc_.output_done();
  }
  // The ends of `count` statements at once, the statements of a block of a
  // run: a logged writer tells the console of them together.
  void statement_ends(std::size_t count) {
    if (base_ == Mode::logged) [[unlikely]]
      pc_.statements_done(count);
  }
  // Whether the console must hear of every statement's end as it comes, so
  // that a run of statements has to go one by one.
  bool every_statement() const { return every_statement_; }

  // Everything gathered goes out: to the platform's stream, or the screen's
  // cells. Done before every key read and at the end, so whoever looks then
  // (the view, a test) sees every byte written.
  void flush_output();
  // The platform ran while we waited (a resize, a resume): take the cursor
  // as the model has it.
  void take_cursor();
  // Blanks the screen in the writer's colours; the cursor to the top left.
  // Nothing on a byte stream.
  void clear_screen();

  // Bell, backspace, LF and CR are the only bytes with a rule of their own.
  static bool is_control(std::uint8_t byte) {
    using namespace control;
    constexpr unsigned controls = 1u << bell | 1u << backspace | 1u << line_feed | 1u << carriage_return;
    return byte <= carriage_return && ((controls >> byte) & 1u) != 0;
  }

  Mode mode() const { return mode_; }
  // The colours text is written in: the start attribute, blinking off.
  std::uint8_t attribute() const { return attr_; }

 private:
  static constexpr std::size_t stream_capacity = 65536;

  // Every byte the plain path does not take: the byte log, a full stream
  // buffer, the control bytes and the end of the cursor's line on the screen.
  void write_slow(std::uint8_t byte);
  void screen_control(std::uint8_t byte);
  // Shows a character at the cursor; from the last column on to the next line.
  void put_cell(std::uint8_t byte);
  // The steps of write_run: into the stream buffer a piece at a time; on the
  // screen a line at a time.
  void run_into_stream(std::uint8_t byte, std::size_t count);
  void run_on_screen(std::uint8_t byte, std::size_t count);

  // The cursor's advance, for every way a line fills (a character, the
  // cursor's line flushed, a run): the last column was written, so on to the
  // first column of the next line.
  void next_line() {
    screen_->cursor_x = 0;
    cursor_down();
  }
  // The cursor one line down; on the bottom line the screen scrolls up instead.
  void cursor_down() {
    platform::TextScreen& s = *screen_;
    if (s.cursor_y + 1 < platform::TextScreen::lines) {
      ++s.cursor_y;
      line_ = nullptr;
      lines_fed(1);
    } else {
      scroll_up(1, std::nullopt);
    }
  }
  // The scroll: `count` line feeds on the bottom line, the screen moved up as
  // many lines, each new bottom line blank in the writer's colours. With
  // `filled`, the lines were a run's whole lines, each written on the bottom
  // line with that cell before its line feed; without, `count` is 1 and the
  // bottom line goes up as it was written.
  void scroll_up(std::size_t count, std::optional<platform::Cell> filled) {
    // The ring turns: the bottom line is another row now.
    if (filled)
      screen_->scroll_up_filled(count, *filled, attr_);
    else
      screen_->scroll_up(attr_);
    line_ = nullptr;
    lines_fed(count);
  }
  // Line feeds on a screen no byte log watches pace the view; a logged one
  // hears of statement ends instead.
  void lines_fed(std::size_t count) {
    if (base_ != Mode::screen) return;
    if (count == 1)
      pc_.output_done();
    else
      pc_.line_feeds_done(count);
  }
  // The cells of the cursor's line, asked of the model when a cell is first
  // written there and kept until the cursor leaves the line, so that a
  // character costs one store and no ring arithmetic; a line that a run fills
  // whole is never asked for (its fill is only noted).
  platform::Cell* cursor_line() {
    if (line_ == nullptr) line_ = screen_->line(screen_->cursor_y);
    return line_;
  }
  void flush_stream();
  // In screen mode: the characters gathered for the cursor's line go into
  // their cells (and on to the next line if they reached its end).
  void flush_line();
  // Where the plain path must stop, for the mode now in force: the stream
  // buffer's end; in screen mode what is left of the cursor's line; nowhere
  // (the gate at the next byte) when every byte has to go the slow way.
  void open_gate();

  platform::PcConsole& pc_;
  platform::TextScreen* screen_;  // nullptr: the screen is a byte stream
  std::string* log_;
  std::uint8_t attr_;
  Mode base_;                       // stream, screen or logged, as the console was found
  Mode mode_;                       // base_, or held
  bool every_statement_;            // see every_statement
  platform::Cell* line_ = nullptr;  // see cursor_line
  // Stream mode: the bytes not yet handed to the platform. On the heap, left
  // uninitialised: in the frame of the program's function, stack probing would
  // touch all of its pages at every start, however few bytes are written.
  std::unique_ptr<Byte[]> stream_buffer_{new Byte[stream_capacity]};
  // Where the piece gathered in the stream buffer ends: the buffer's end, or
  // sooner where the console asks for a shorter piece (stream_piece).
  Byte* stream_end_ = stream_buffer_.get() + stream_capacity;
  // Whether a byte of 128 or above may be among those gathered in the
  // stream buffer; if not, the console is told they are ASCII.
  bool stream_not_ascii_ = false;
  // Screen mode: the characters written on the cursor's line and not yet in
  // their cells, from the cursor's cell on.
  std::array<Byte, platform::TextScreen::columns> line_buffer_;
  Byte* next_ = nullptr;
  Byte* gate_ = nullptr;
};

}  // namespace intcon

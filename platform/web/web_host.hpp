// The browser host: the program in a web page, on its terminal widget
// (platform/web/page/), an 80x25 UTF-8 terminal that standard input, output
// and error all are. The widget has no line discipline of its own, so this
// host is also the terminal's: line mode's echo and editing, the signal keys,
// LF out as CR LF.
//
// The program runs on the page's own thread. A wait for input hands the page
// back its event loop until a key comes (Asyncify), and so does, during long
// output, a write once a frame's time has passed since the page last had its
// turn: that is where the widget paints and the break key is heard.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/host.hpp"
#include "platform/web/line_discipline.hpp"

namespace platform {

class WebHost final : public Host {
 public:
  WebHost();

  bool is_terminal(StandardStream stream) override;
  bool is_pipe(StandardStream stream) override;
  const char* terminal_type() override;
  TerminalCharset terminal_charset() override;
  bool text_is_utf8() override;

  void start(bool break_key) override;
  [[noreturn]] void exit(int status) override;

  bool write_output(const char* bytes, std::size_t count) override;
  const char* output_error() override;
  bool output_reader_gone() override;
  void write_error_line(std::string_view line, bool after_text) override;

  bool open_keyboard_terminal() override;
  void write_keyboard_terminal(const char* bytes, std::size_t count) override;
  bool write_controlling_terminal(std::string_view bytes) override;
  void set_leave_sequence(ScreenOn screen, std::string_view bytes, std::string_view on_stop) override;
  TerminalSize window_size(ScreenOn screen) override;
  std::uint64_t scrollback_lines() override;
  TerminalChanges take_terminal_changes() override;
  std::chrono::milliseconds now() override;

  bool enter_raw(RawKeys keys) override;
  void restore() override;

  InputRead read_input(std::uint8_t* buffer, std::size_t capacity, int timeout_ms) override;
  void discard_typed_ahead() override;
  void give_back_input(std::size_t count) override;

 private:
  // The terminal's output processing: LF goes out as CR LF.
  void write_terminal(std::string_view bytes);
  InputRead read_raw(std::uint8_t* buffer, std::size_t capacity, int timeout_ms);
  InputRead read_line(std::uint8_t* buffer, std::size_t capacity);
  // A signal key was pressed: the break key sets the break flag (true: the
  // wait is to end), or the program ends as by the signal.
  bool take_signal();
  [[noreturn]] void end_by_signal(int status, std::string_view echo);

  bool break_key_ = false;
  bool raw_ = false;
  bool leave_pending_ = false;  // a view or raw mode is active: restore() writes leave_
  std::string leave_;
  double last_turn_ = 0;  // when the page last had its turn
  double clock_ = 0;      // the clock as now() last read it
  int clock_looks_ = 0;   // now()'s calls since, up to a reading
  int column_ = 0;        // the widget's cursor column, as line mode's erase needs it
  web::LineDiscipline line_;
  std::string line_left_;  // a typed line not all read yet
  std::string out_;
};

}  // namespace platform

// A host for the core's consoles in-process: standard input from a string,
// every byte written kept, each start-up fact settable.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/exit.hpp"
#include "platform/core/host.hpp"

namespace platform {

class FakeHost final : public Host {
 public:
  // Start-up facts.
  bool input_terminal = false;
  bool output_terminal = false;
  const char* term = "xterm";
  bool utf8 = true;
  TerminalCharset charset = TerminalCharset::utf8();
  bool keyboard_terminal_opens = true;
  bool output_pipe = false;
  std::int64_t file_offset = -1;  // where standard output, a regular file, is at; -1: no file
  TerminalSize size;
  std::chrono::milliseconds clock{0};  // what now() gives

  // Standard input: each entry one read's worth (a raw terminal's reads take
  // a byte at a time of it); `pause` stands for a wait that times out, `wake`
  // for one the break key or a resize ends. Once they run out, the input has
  // ended.
  static inline const std::string pause = "<pause>";
  static inline const std::string wake = "<wake>";
  std::deque<std::string> input;
  const char* read_error = nullptr;  // once the input runs out: a read that fails so

  // A console that draws cells and reports key events (draws_cells): each
  // key event one press; once they run out, the input has ended (or fails
  // with read_error).
  bool cells = false;
  std::deque<KeyDecoder::Step> key_events;

  // Results.
  std::string output, keyboard_terminal, controlling_terminal, errors;
  const char* write_error = nullptr;  // set to make every write to standard output fail so
  int restores = 0;
  std::size_t given_back = 0;  // input bytes handed back unused
  bool raw = false;
  std::deque<int> timeouts;                // of every read, in order
  int codeset_asked = 0;                   // calls of terminal_charset and text_is_utf8
  int clock_looks = 0;                     // now() calls
  int offset_looks = 0;                    // output_file_offset() calls
  std::vector<std::size_t> output_writes;  // the size of every write to standard output
  // What the cell surface was asked, in order: "draw", "leave", "bell", each
  // with its screen ("draw@output "); the model's top line at the last draw.
  std::string surface_calls;
  std::string drawn_top_line;
  int cell_clears = 0;

  bool is_terminal(StandardStream s) override {
    return s == StandardStream::input ? input_terminal : s == StandardStream::output && output_terminal;
  }
  bool is_pipe(StandardStream s) override { return s == StandardStream::output && output_pipe; }
  const char* terminal_type() override { return term; }
  TerminalCharset terminal_charset() override {
    ++codeset_asked;
    return charset;
  }
  bool text_is_utf8() override {
    ++codeset_asked;
    return utf8;
  }
  void start(bool) override {}
  [[noreturn]] void exit(int status) override { throw ProgramExit{status}; }
  bool write_output(const char* bytes, std::size_t count) override {
    if (write_error != nullptr) return false;
    output.append(bytes, count);
    output_writes.push_back(count);
    return true;
  }
  std::int64_t output_file_offset() override {
    ++offset_looks;
    return file_offset < 0 ? -1 : file_offset + static_cast<std::int64_t>(output.size());
  }
  const char* output_error() override { return write_error; }
  bool output_reader_gone() override { return false; }
  void write_error_line(std::string_view line, bool after_text) override {
    if (after_text) errors += '\n';
    errors.append(line);
    errors += '\n';
  }
  bool open_keyboard_terminal() override { return keyboard_terminal_opens; }
  void write_keyboard_terminal(const char* bytes, std::size_t count) override {
    keyboard_terminal.append(bytes, count);
  }
  bool write_controlling_terminal(std::string_view bytes) override {
    controlling_terminal.append(bytes);
    return true;
  }
  void set_leave_sequence(ScreenOn, std::string_view, std::string_view) override {}
  TerminalSize window_size(ScreenOn) override { return size; }
  TerminalChanges take_terminal_changes() override { return {}; }
  std::chrono::milliseconds now() override {
    ++clock_looks;
    return clock;
  }
  bool enter_raw(RawKeys) override { return raw = input_terminal; }
  void restore() override {
    raw = false;
    ++restores;
  }
  InputRead read_input(std::uint8_t* buffer, std::size_t capacity, int timeout_ms) override {
    timeouts.push_back(timeout_ms);
    if (input.empty()) {
      if (read_error != nullptr) return {InputRead::Result::failed, 0, read_error};
      return {InputRead::Result::ended};
    }
    std::string& next = input.front();
    if (next == pause || next == wake) {
      const bool woken = next == wake;
      input.pop_front();
      return {woken ? InputRead::Result::woken : InputRead::Result::timeout};
    }
    const std::size_t n = std::min(capacity, next.size());
    std::memcpy(buffer, next.data(), n);
    next.erase(0, n);
    if (next.empty()) input.pop_front();
    return {InputRead::Result::bytes, n};
  }
  void discard_typed_ahead() override { input.clear(); }
  void give_back_input(std::size_t count) override { given_back += count; }

  bool draws_cells() override { return cells; }
  std::unique_ptr<ScreenSurface> open_cell_surface(ScreenOn screen) override {
    return std::make_unique<Surface>(*this, screen == ScreenOn::output ? "@output " : "@keyboard ");
  }
  bool clear_cells() override {
    ++cell_clears;
    return true;
  }
  KeyPressRead read_key_event(KeyDecoder::Step& step, const char** error) override {
    if (key_events.empty()) {
      *error = read_error;
      return read_error != nullptr ? KeyPressRead::failed : KeyPressRead::ended;
    }
    step = key_events.front();
    key_events.pop_front();
    return KeyPressRead::key;
  }

 private:
  class Surface final : public ScreenSurface {
   public:
    Surface(FakeHost& host, std::string screen) : host_(host), screen_(std::move(screen)) {}
    void draw(const TextScreen& model) override {
      host_.surface_calls += "draw" + screen_;
      host_.drawn_top_line = model.text(0);
    }
    void leave(const TextScreen&) override { host_.surface_calls += "leave" + screen_; }
    void ring_bell() override { host_.surface_calls += "bell" + screen_; }
    bool leaves_mid_line(const TextScreen& model) const override { return model.cursor_x > 0; }

   private:
    FakeHost& host_;
    std::string screen_;
  };
};

}  // namespace platform

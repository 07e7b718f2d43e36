// The integer programs' console on a host's terminal, pipes or files.
#include "platform/core/terminal_pc_console.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/break_flag.hpp"
#include "platform/core/cp852.hpp"
#include "platform/core/key_decoder.hpp"
#include "platform/core/key_input.hpp"
#include "platform/core/program_end.hpp"
#include "platform/core/screen_surface.hpp"
#include "platform/core/terminal_stream.hpp"
#include "platform/core/terminal_type.hpp"
#include "platform/core/terminal_view.hpp"
#include "platform/core/utf8.hpp"

namespace platform {

void PcConsoleModes::drop_view() {
  view = View::none;
  log_stream = false;
  pace_every = 0;
}

PcConsoleModes pc_console_modes(const PcConsoleStart& start) {
  // output_done() calls between looks at the clock: statement ends where a
  // byte log watches the screen, line feeds where none does.
  constexpr unsigned statements_per_clock_look = 512;
  constexpr unsigned lines_per_clock_look = 8;

  PcConsoleModes modes;
  const bool can_paint = start.cells || term_can_paint(start.terminal_type);
  if (start.output_terminal && can_paint) {
    modes.view = PcConsoleModes::View::output;
    modes.pace_every = lines_per_clock_look;
  } else if (start.input_terminal && !start.output_terminal && can_paint) {
    if (!start.output_pipe) {
      modes.view = PcConsoleModes::View::keyboard_terminal;
      modes.log_stream = true;
      modes.pace_every = statements_per_clock_look;
    } else {
      modes.keypad_only = !start.cells;
    }
  }
  modes.stream_on_terminal = start.output_terminal && !can_paint;
  modes.raw_keys = start.input_terminal;
  return modes;
}

namespace {

constexpr std::chrono::milliseconds frame_interval{30};  // the view during long output

// A terminal of bytes as the screen's surface: the view's escape sequences,
// written by the console, since on standard output their failure is the
// program's.
class TerminalSurface final : public ScreenSurface {
 public:
  // Where a frame's bytes go: the console's write, with the console.
  using Write = void (*)(void* console, const char* bytes, std::size_t count);
  TerminalSurface(Host& host, ScreenOn screen, const TerminalCharset& charset, Write write, void* console)
      : host_(host),
        screen_(screen),
        view_(charset),
        size_(host.window_size(screen)),
        write_(write),
        console_(console) {
    host_.set_leave_sequence(screen_, TerminalView::reset_sequence(), TerminalView::stop_sequence());
    view_.keep_scrollback(host.scrollback_lines());
  }

  void draw(const TextScreen& model) override {
    const TerminalChanges changes = host_.take_terminal_changes();
    if (changes.resumed || changes.repaint) {
      size_ = host_.window_size(screen_);
      if (changes.resumed)
        view_.resume();
      else
        view_.invalidate();
    }
    frame_.clear();
    view_.draw(model, size_, frame_);
    write_(console_, frame_.data(), frame_.size());
  }

  void leave(const TextScreen& model) override {
    frame_.clear();
    view_.leave(model, frame_);
    write_(console_, frame_.data(), frame_.size());
  }

  void ring_bell() override { view_.ring_bell(); }

  bool leaves_mid_line(const TextScreen& model) const override { return view_.shell_cursor(model).column > 0; }

 private:
  Host& host_;
  ScreenOn screen_;
  TerminalView view_;
  TerminalSize size_;
  Write write_;
  void* console_;
  std::string frame_;
};

class TerminalPcConsole;
TerminalPcConsole* live_console = nullptr;  // for the atexit hook
void finish_at_exit();

class TerminalPcConsole final : public PcConsole {
 public:
  TerminalPcConsole(std::unique_ptr<Host> host, std::string_view program)
      : host_(std::move(host)),
        program_(program),
        cells_(host_->draws_cells()),
        modes_(pc_console_modes({host_->is_terminal(StandardStream::input), host_->is_terminal(StandardStream::output),
                                 cells_ ? nullptr : host_->terminal_type(), host_->is_pipe(StandardStream::output),
                                 cells_})) {
    break_flag = 0;
    host_->start(/*break_key=*/true);
    if (modes_.view == PcConsoleModes::View::keyboard_terminal && !host_->open_keyboard_terminal()) modes_.drop_view();
    // Only a terminal of bytes needs its charset: a start into pipes and
    // files looks up no locale at all unless its text turns out not to be
    // ASCII.
    if (modes_.stream_on_terminal || (!cells_ && (modes_.view != PcConsoleModes::View::none || modes_.raw_keys)))
      charset_.emplace(host_->terminal_charset());
    if (modes_.stream_on_terminal) terminal_text_.emplace(*charset_);
    if (modes_.view != PcConsoleModes::View::none) open_surface();
    if (modes_.keypad_only && !host_->open_keyboard_terminal()) modes_.keypad_only = false;
    if (modes_.keypad_only) {
      host_->set_leave_sequence(ScreenOn::keyboard_terminal, TerminalView::reset_sequence(),
                                TerminalView::reset_sequence());
      set_keypad_mode();
    }
    if (modes_.raw_keys) modes_.raw_keys = host_->enter_raw(RawKeys::break_key);
    live_console = this;
    // Registered after the terminal's restore, so runs before it. Atexit fails
    // only when out of memory at start-up, with nothing shown yet.
    static_cast<void>(std::atexit(finish_at_exit));
  }
  ~TerminalPcConsole() override {
    finish();
    if (live_console == this) live_console = nullptr;
  }

  // ---- Output ----

  Sinks sinks() override {
    if (!surface_) return {};
    return {&*model_, modes_.log_stream ? &stream_copy_ : nullptr};
  }

  // The screen writer gathers the stream in large pieces of its own and hands
  // them over only when full, before a key read and at the end, so each goes
  // straight out instead of being copied into a second buffer.
  void stream_write(const std::uint8_t* bytes, std::size_t count) override {
    write_stream(reinterpret_cast<const char*>(bytes), count);
  }
  // ASCII is the same in every charset the stream is written in; only a
  // terminal's own text may still change it.
  void stream_write_ascii(const std::uint8_t* bytes, std::size_t count) override {
    if (terminal_text_)
      write_stream(reinterpret_cast<const char*>(bytes), count);
    else
      write_stream_out(reinterpret_cast<const char*>(bytes), count);
  }

  // Into a regular file, blocks written at offsets that are not multiples of
  // the block cost the file system a part of a page at both ends of each:
  // once the stream is long, the next piece ends where a block of the file
  // does, and every full piece after it lands on a block of its own.
  std::size_t stream_piece(std::size_t capacity) override {
    if (file_at_ == unknown) {
      if (streamed_ + held_stream_.size() < held_stream_limit) return capacity;
      file_at_ = host_->output_file_offset();
    }
    if (file_at_ < 0) return capacity;
    const auto at = static_cast<std::uint64_t>(file_at_) + held_stream_.size();
    return std::min(capacity, held_stream_limit - static_cast<std::size_t>(at % held_stream_limit));
  }

  void bell() override {
    if (surface_) surface_->ring_bell();
  }

  void output_done() override {
    if (modes_.pace_every == 0 || ++pace_count_ < modes_.pace_every) return;
    look_at_clock();
  }

  void line_feeds_done(std::size_t count) override { outputs_done(count); }
  void statements_done(std::size_t count) override { outputs_done(count); }

  void present() override {
    if (!surface_) {
      // Back from a suspension, whose restore reset the keypad mode.
      if (modes_.keypad_only && host_->take_terminal_changes().resumed) set_keypad_mode();
      return;
    }
    drain_stream_copy();
    surface_->draw(*model_);
    last_frame_ = host_->now();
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
    decoder_.reset();
    // Piped keys are no keys typed ahead: what was read of a file and not
    // used is the file's next reader's, given back at the end as on every
    // way out; what was read of a pipe goes with the program all the same.
    if (modes_.raw_keys) host_->discard_typed_ahead();
  }

  std::uint8_t start_attribute() override { return default_attr; }  // a terminal cannot tell a cell's colours

  // ---- End ----

  [[noreturn]] void exit(int status) override { end(status, {}); }

  // Everything on the screen or into the stream, the cursor placed for the
  // shell, the terminal restored. Once.
  void finish() {
    if (finished_) return;
    finished_ = true;
    if (surface_) {
      present();
      surface_->leave(*model_);
    }
    write_held_stream();  // the view's last frame drained the byte log into it
    // What was read from a pipe or file and not used is the next reader's.
    if (!modes_.raw_keys) host_->give_back_input(piped_.unread());
    host_->restore();
  }

 private:
  // The screen's surface: a console's cells, or the view's bytes on the
  // terminal. A console that has none after all leaves a plain stream.
  void open_surface() {
    if (cells_)
      surface_ = host_->open_cell_surface(screen_on());
    else
      surface_ = std::make_unique<TerminalSurface>(
          *host_, screen_on(), *charset_,
          [](void* console, const char* bytes, std::size_t count) {
            static_cast<TerminalPcConsole*>(console)->write_screen(bytes, count);
          },
          this);
    if (surface_)
      model_.emplace();
    else
      modes_.drop_view();
  }

  void set_keypad_mode() {
    const std::string_view keypad = TerminalView::keypad_sequence();
    host_->write_keyboard_terminal(keypad.data(), keypad.size());
  }

  ScreenOn screen_on() const {
    return modes_.view == PcConsoleModes::View::output ? ScreenOn::output : ScreenOn::keyboard_terminal;
  }

  void write_out(const char* bytes, std::size_t count) {
    if (count == 0 || host_->write_output(bytes, count)) return;
    // A reader gone (when that does not end the program by itself) ends it
    // here, with the write error; once the end has begun, the end reports it.
    if (host_->output_reader_gone() && !finished_) exit(1);
  }

  // A frame of the view: standard output's when that is the terminal, else
  // only a view for the user, whose failure is not the output's.
  void write_screen(const char* bytes, std::size_t count) {
    if (screen_on() == ScreenOn::output)
      write_out(bytes, count);
    else if (count > 0)
      host_->write_keyboard_terminal(bytes, count);
  }

  // The byte stream's small pieces wait here until a read would block, the
  // end, or a block's worth: a script's answers already in the pipe then
  // cost no write each (a blank line's echo alone would be one).
  // A full block, as the screen writer hands over in long output, goes
  // straight out: holding it would only cost a copy.
  void write_stream_out(const char* bytes, std::size_t count) {
    if (count < held_stream_limit && held_stream_.size() + count <= held_stream_limit) {
      held_stream_.append(bytes, count);
      return;
    }
    write_held_stream();
    if (count < held_stream_limit)
      held_stream_.append(bytes, count);
    else
      write_streamed(bytes, count);
  }

  void write_held_stream() {
    if (held_stream_.empty()) return;
    write_streamed(held_stream_.data(), held_stream_.size());
    held_stream_.clear();
  }

  // The byte stream's bytes out, counted: where they land in a file is what
  // stream_piece aligns.
  void write_streamed(const char* bytes, std::size_t count) {
    write_out(bytes, count);
    streamed_ += count;
    if (file_at_ >= 0) file_at_ += static_cast<std::int64_t>(count);
  }

  // The byte stream. In a UTF-8 locale its text is UTF-8: a code page byte
  // goes out as its character, everything below 128 as it is. On a terminal
  // every byte is shown as the terminal's charset has it.
  void write_stream(const char* bytes, std::size_t count) {
    if (terminal_text_) {
      write_stream_to_terminal(std::string_view(bytes, count));
      return;
    }
    const std::size_t same = utf8_ == Utf8::no ? count : ascii_prefix(bytes, count);
    if (same == count || !text_is_utf8()) {
      write_stream_out(bytes, count);
      return;
    }
    const char* end = bytes + count;
    encoded_.assign(bytes, same);
    for (const char* p = bytes + same; p != end; ++p) {
      const auto b = static_cast<std::uint8_t>(*p);
      if (b < 0x80)
        encoded_ += *p;
      else
        append_utf8(cp852::to_unicode(b), encoded_);
    }
    write_stream_out(encoded_.data(), encoded_.size());
  }

  void write_stream_to_terminal(std::string_view bytes) {
    const std::size_t same = terminal_text_->first_change(bytes);
    if (same == bytes.size()) {
      write_stream_out(bytes.data(), bytes.size());
      return;
    }
    encoded_.assign(bytes.data(), same);
    terminal_text_->append(bytes.substr(same), encoded_);
    write_stream_out(encoded_.data(), encoded_.size());
  }

  // `count` output_done calls at once, with one look at the clock for the
  // lot where one by one there would be one every pace_every: they come once
  // the model has every line, so a frame at any of those looks would show
  // the same.
  void outputs_done(std::size_t count) {
    if (modes_.pace_every == 0) return;
    if (count < modes_.pace_every - pace_count_) {
      pace_count_ += static_cast<unsigned>(count);
      return;
    }
    look_at_clock();
  }

  // Every pace_every calls of output_done: the byte log's copy goes out when
  // it has grown, and the view is brought up to date when a frame is due.
  void look_at_clock() {
    pace_count_ = 0;
    if (stream_copy_.size() >= stream_copy_limit) drain_stream_copy();
    if (host_->now() - last_frame_ >= frame_interval) present();
  }

  void drain_stream_copy() {
    if (stream_copy_.empty()) return;
    write_stream(stream_copy_.data(), stream_copy_.size());
    stream_copy_.clear();
  }

  // Whether the view leaves the shell's cursor after text on its line.
  bool screen_mid_line() const { return surface_ && surface_->leaves_mid_line(*model_); }

  // Every way out: the screen finished, then `message` (if any) and a failed
  // write named on standard error, on a line of their own on the terminal.
  [[noreturn]] void end(int status, const std::string& message) {
    finish();
    if (!message.empty()) host_->write_error_line(message, screen_mid_line());
    const ProgramEnd checked = checked_end(program_, status, host_->output_error());
    if (!checked.message.empty()) host_->write_error_line(checked.message, screen_mid_line());
    host_->exit(checked.status);
    std::abort();  // not reached: a host's exit ends the program
  }

  // Blocks until a key press, a wake or the end of the input, and turns
  // whatever came into keys.
  void wait_for_input() {
    if (!modes_.raw_keys) {
      wait_for_piped_input();
      return;
    }
    write_held_stream();  // whoever types sees the output first
    KeyDecoder::Step step;
    const char* error = nullptr;
    switch (read_key_press(*host_, decoder_, step, charset_ ? &*charset_ : nullptr, &error)) {
      case KeyPressRead::key:
        for (int i = 0; i < step.count; ++i) keys_.push_back(step.keys[i]);
        break;
      case KeyPressRead::woken: break;  // the caller looks at the break flag and repaints
      case KeyPressRead::ended: ended_ = true; break;
      // A read error is no end of input: it is named, and the program ends.
      case KeyPressRead::failed: end(1, cannot_read_message(program_, error));
    }
  }

  // Not a terminal: the pipe or file is read in large pieces, but a key at a
  // time is taken from them.
  void wait_for_piped_input() {
    if (!piped_.holds_bytes()) {
      // Output is written before a read that would wait: a script may be
      // waiting for the prompt before it answers. Input already there needs
      // no such write.
      InputRead read = host_->read_input(piped_.buffer(), PipedKeys::capacity, 0);
      if (read.result == InputRead::Result::timeout) {
        write_held_stream();
        read = host_->read_input(piped_.buffer(), PipedKeys::capacity, -1);
      }
      switch (read.result) {
        case InputRead::Result::bytes: piped_.filled(read.count); break;
        case InputRead::Result::timeout:
        case InputRead::Result::woken: return;  // the caller looks at the break flag
        case InputRead::Result::ended: ended_ = true; return;
        // A read error is no end of input: it is named, and the program ends.
        case InputRead::Result::failed: end(1, cannot_read_message(program_, read.error));
      }
    }
    piped_.take_key(keys_);
    host_->note_unused_input(piped_.unread());
  }

  std::unique_ptr<Host> host_;
  std::string program_;
  bool cells_;  // the terminal is a console that draws cells and reports key events
  // The terminal's codeset: what the view shows and what typed bytes mean.
  std::optional<TerminalCharset> charset_;
  // Whether text (the byte stream, piped keys) is UTF-8: asked of the host
  // when the first byte above ASCII comes.
  enum class Utf8 { unknown, no, yes } utf8_ = Utf8::unknown;
  bool text_is_utf8() {
    if (utf8_ == Utf8::unknown) utf8_ = host_->text_is_utf8() ? Utf8::yes : Utf8::no;
    return utf8_ == Utf8::yes;
  }
  PcConsoleModes modes_;
  bool ended_ = false;
  bool finished_ = false;
  unsigned pace_count_ = 0;
  std::string encoded_;
  std::string held_stream_;
  static constexpr std::size_t held_stream_limit = 65536;
  std::string stream_copy_;  // the byte stream, logged by the screen writer while the view shows the screen
  // The copy goes out once it holds a block's worth: a piece that large is
  // written straight from it (write_stream_out), not copied into the held
  // stream first.
  static constexpr std::size_t stream_copy_limit = held_stream_limit;
  // The stream's bytes written so far, and where the next lands in a regular
  // file (-1: no such file), asked of the host once the stream is long.
  std::uint64_t streamed_ = 0;
  static constexpr std::int64_t unknown = -2;
  std::int64_t file_at_ = unknown;
  std::optional<TerminalStreamText> terminal_text_;  // the byte stream goes to a terminal

  // Only with a view: its ring of lines is large, and a byte stream needs none.
  std::optional<TextScreen> model_;
  std::unique_ptr<ScreenSurface> surface_;
  std::chrono::milliseconds last_frame_{0};

  KeyDecoder decoder_;
  std::deque<Key> keys_;
  PipedKeys piped_{[this] { return text_is_utf8(); }};
};

void finish_at_exit() {
  if (live_console) live_console->finish();
}

}  // namespace

std::unique_ptr<PcConsole> open_terminal_pc_console(std::unique_ptr<Host> host, std::string_view program) {
  return std::make_unique<TerminalPcConsole>(std::move(host), program);
}

}  // namespace platform

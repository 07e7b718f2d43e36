// The series programs' console on a host's terminal, pipes or files.
#include "platform/core/terminal_std_console.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "platform/core/byte_buffer.hpp"
#include "platform/core/key_decoder.hpp"
#include "platform/core/key_input.hpp"
#include "platform/core/program_end.hpp"
#include "platform/core/terminal_type.hpp"

namespace platform {

namespace {

// Standard output when it is not a terminal: a buffer of 512 bytes, written
// out when full, before the program blocks on input, and at exit (also from
// std::exit, through atexit).
struct OutputBuffer : ByteBuffer<512> {
  Host* host = nullptr;  // where the bytes go

  void flush() {
    if (used > 0 && host != nullptr) host->write_output(bytes, used);
    used = 0;
  }
};
OutputBuffer output_buffer;

void flush_at_exit() { output_buffer.flush(); }

class TerminalStdConsole final : public StdConsole {
 public:
  TerminalStdConsole(std::unique_ptr<Host> host, std::string_view program) : host_(std::move(host)), program_(program) {
    output_buffer.host = host_.get();
    input_terminal_ = host_->is_terminal(StandardStream::input);
    output_terminal_ = host_->is_terminal(StandardStream::output);
    // Standard output redirected, the keyboard a terminal: the user still sees
    // the dialogue there, while the redirected output gets its bytes as ever.
    if (!output_terminal_ && input_terminal_) dialogue_shown_ = host_->open_keyboard_terminal();
    host_->start(/*break_key=*/false);
    // A host may register its own handlers later (the terminal's restore,
    // at the key wait's raw mode), which then run first: the buffer holds
    // only what goes to a file or a pipe, which no restore touches. Atexit
    // fails only when out of memory at start-up, with nothing shown yet.
    static_cast<void>(std::atexit(flush_at_exit));
  }
  ~TerminalStdConsole() override {
    output_buffer.flush();
    output_buffer.host = nullptr;
  }

  bool input_is_terminal() override { return input_terminal_; }

  std::size_t read_input(char* buffer, std::size_t size) override {
    flush_output();
    if (size == 0) return 0;
    if (!input_terminal_) return take_held(reinterpret_cast<std::uint8_t*>(buffer));
    const InputRead read = read_standard_input(reinterpret_cast<std::uint8_t*>(buffer), size);
    if (read.count > 0) {
      // The terminal echoed the line; unless it was cut off (Ctrl-D in
      // mid-line), its Enter put the cursor at the start of the next.
      mid_line_ = buffer[read.count - 1] != '\n';
    }
    return read.count;
  }

  void write_output(std::string_view text) override {
    if (text.empty()) return;
    if (output_terminal_) {
      host_->write_output(text.data(), text.size());
      end_if_reader_gone();
      mid_line_ = text.back() != '\n';
      return;
    }
    if (dialogue_shown_) {
      host_->write_keyboard_terminal(text.data(), text.size());
      mid_line_ = text.back() != '\n';
    }
    output_buffer.append(text, [this] { flush_output(); });
  }

  void clear_screen() override {
    // Neither stream a terminal: a pipeline or a batch job, which has no
    // business with the user's terminal behind its streams' backs.
    if (!input_terminal_ && !output_terminal_) return;
    if (host_->draws_cells()) {
      if (host_->clear_cells()) mid_line_ = false;
      return;
    }
    if (!term_can_paint(host_->terminal_type())) return;  // it would show the sequence as garbage
    // The terminal itself, not standard output, which may be redirected.
    // Home, then erase the whole display, every row it has, in the colours
    // currently set.
    if (host_->write_controlling_terminal("\x1b[H\x1b[2J")) mid_line_ = false;
  }

  KeyRead wait_key(Key& key) override {
    flush_output();
    if (!input_terminal_ || !host_->enter_raw(RawKeys::all_keys)) return read_one_byte(key);
    KeyRead result = read_decoded_key(key);
    host_->restore();
    return result;
  }

  void report_error(std::string_view what) override { write_error_after_output(program_message(program_, what)); }

  [[noreturn]] void exit(int status) override {
    output_buffer.flush();
    // What was read from a pipe or file and not handed out is the next reader's.
    if (!input_terminal_) host_->give_back_input(held_len_ - held_pos_);
    host_->restore();
    end_shown_line();
    const ProgramEnd checked = checked_end(program_, status, host_->output_error());
    if (!checked.message.empty()) write_error_after_output(checked.message);
    host_->exit(checked.status);
    std::abort();  // not reached: a host's exit ends the program
  }

 private:
  // Standard input cannot be read: that is named, and the program ends.
  [[noreturn]] void end_unreadable(const char* reason) {
    write_error_after_output(cannot_read_message(program_, reason));
    exit(1);
  }

  // A line on standard error, after the output held so far, on a line of its
  // own where the terminal shows text before it.
  void write_error_after_output(std::string_view line) {
    output_buffer.flush();
    host_->write_error_line(line, mid_line_);
    mid_line_ = false;
  }

  void flush_output() {
    output_buffer.flush();
    end_if_reader_gone();
  }

  // The result line has no line end; on a terminal the shell's prompt would
  // land on it, so the terminal gets one at the end. A file or a pipe gets
  // the program's bytes alone.
  void end_shown_line() {
    if (!mid_line_) return;
    if (output_terminal_) {
      host_->write_output("\n", 1);
    } else if (dialogue_shown_) {
      host_->write_keyboard_terminal("\n", 1);
    }
    mid_line_ = false;
  }

  // A reader gone (when that does not end the program by itself) ends it
  // here, with the write error.
  void end_if_reader_gone() {
    if (host_->output_reader_gone()) exit(1);
  }

  // Blocks until standard input gives bytes or ends; a read error is no end
  // of input: it is named, and the program ends.
  InputRead read_standard_input(std::uint8_t* buffer, std::size_t size) {
    while (true) {
      const InputRead read = host_->read_input(buffer, size, -1);
      switch (read.result) {
        case InputRead::Result::bytes:
        case InputRead::Result::ended: return read;
        case InputRead::Result::timeout:
        case InputRead::Result::woken: continue;
        case InputRead::Result::failed: end_unreadable(read.error);
      }
    }
  }

  // A pipe or a file is read in large pieces but handed out a byte at a
  // time, so that what the program did not take can be given back (an
  // answer is a few bytes, and the reader takes no more than it needs).
  // Returns 0 once the input has ended.
  std::size_t take_held(std::uint8_t* byte) {
    if (held_pos_ == held_len_) {
      held_pos_ = 0;
      held_len_ = read_standard_input(held_, sizeof held_).count;
      if (held_len_ == 0) return 0;
    }
    *byte = held_[held_pos_++];
    host_->note_unused_input(held_len_ - held_pos_);
    return 1;
  }

  // Not a terminal: one byte is the key.
  KeyRead read_one_byte(Key& key) {
    std::uint8_t byte = 0;
    const std::size_t count = input_terminal_ ? read_standard_input(&byte, 1).count : take_held(&byte);
    if (count == 0) return KeyRead::ended;
    key = char_key(byte);
    return KeyRead::key;
  }

  // Raw terminal: the first key press, then the rest of an escape sequence it
  // may have begun, so none of it is left for the shell. Later keys typed
  // ahead stay unread.
  KeyRead read_decoded_key(Key& key) {
    KeyDecoder decoder;
    KeyDecoder::Step step;
    const char* error = nullptr;
    const KeyPressRead wait = read_key_press(*host_, decoder, step, nullptr, &error);
    if (wait == KeyPressRead::failed) end_unreadable(error);  // no end of input: an error
    if (wait != KeyPressRead::key) return KeyRead::ended;
    // A key press this console has no code for (an unknown sequence, a
    // character outside the code page) is still a key press.
    key = step.count > 0 ? step.keys[0] : Key{};
    while (decoder.mid_sequence() && read_key_press(*host_, decoder, step) == KeyPressRead::key) {
    }
    return KeyRead::key;
  }

  std::unique_ptr<Host> host_;
  std::string program_;
  bool input_terminal_ = false;
  bool output_terminal_ = false;
  bool dialogue_shown_ = false;   // on the keyboard's terminal, as standard output does not show it
  bool mid_line_ = false;         // the terminal's cursor stands after text we wrote or it echoed
  std::uint8_t held_[4096] = {};  // read from a pipe or file, from held_pos_ to held_len_ not handed out
  std::size_t held_pos_ = 0;
  std::size_t held_len_ = 0;
};

}  // namespace

std::unique_ptr<StdConsole> open_terminal_std_console(std::unique_ptr<Host> host, std::string_view program) {
  return std::make_unique<TerminalStdConsole>(std::move(host), program);
}

}  // namespace platform

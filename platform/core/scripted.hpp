// Scripted twins of the two consoles: keys and input in, screen model, bytes
// and exit status out, no terminal involved. Every program runs in-process
// against them in the tests.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/exit.hpp"
#include "platform/core/pc_console.hpp"
#include "platform/core/std_console.hpp"

namespace platform {

// ---- The integer programs' console ----

class ScriptedPcConsole final : public PcConsole {
 public:
  enum class Output { screen, stream };
  // Whether the screen writer logs every byte that reaches it into `bytes`
  // (and so writes each the slow way, and a run of statements one by one),
  // or takes the path shipped consoles take on a screen or stream no log
  // watches.
  enum class Log { bytes, none };

  explicit ScriptedPcConsole(Output output = Output::screen, Log log = Log::bytes,
                             std::uint8_t start_attr = default_attr);

  // Script: keys are read in the order they were added; once they run out the
  // keyboard's input has ended.
  ScriptedPcConsole& type(std::string_view text);  // one character key per byte ('\r' is Enter)
  ScriptedPcConsole& press(Key key);
  ScriptedPcConsole& press_break();  // the break key, met at that point of the script
  // Sets the break flag once this many bytes have reached the screen writer,
  // as if the break key came during the output; the byte log counts them
  // (Log::bytes).
  ScriptedPcConsole& break_after_bytes(std::size_t count);
  // Called at every key read, before the key is taken (to look at the screen
  // as the user sees it while the program waits).
  std::function<void(ScriptedPcConsole&)> on_key_read;

  // Results.
  TextScreen model;    // what the screen shows (screen output)
  std::string bytes;   // every byte that reached the screen writer (Log::bytes)
  std::string stream;  // what went to the byte stream (stream output)
  int bells = 0;
  int key_reads = 0;  // read_key calls, including the one that found the input ended
  int typeahead_discards = 0;
  int outputs_done = 0;  // output_done calls: the times the writer told of new output
  std::size_t keys_left() const { return script_.size(); }

  Sinks sinks() override {
    return {output_ == Output::screen ? &model : nullptr, log_ == Log::bytes ? &bytes : nullptr, log_ == Log::bytes};
  }
  void stream_write(const std::uint8_t* data, std::size_t count) override;
  void bell() override { ++bells; }
  // Looks at every call, so a scripted break is exact.
  void output_done() override;
  void present() override {}
  KeyRead read_key(Key& key) override;
  void discard_typeahead() override;
  std::uint8_t start_attribute() override { return start_attr_; }
  [[noreturn]] void exit(int status) override;

 private:
  struct Event {
    bool is_break;
    Key key;
  };
  Output output_;
  Log log_;
  std::uint8_t start_attr_;
  std::deque<Event> script_;
  std::size_t break_at_ = 0;
  bool break_armed_ = false;
};

// ---- The series programs' console ----

class ScriptedStdConsole final : public StdConsole {
 public:
  // `input` is all of standard input. On a terminal it is handed out a line
  // at a time; otherwise in pieces of at most `chunk` bytes.
  explicit ScriptedStdConsole(std::string input, bool terminal = false, std::size_t chunk = 4096);

  ScriptedStdConsole& press(Key key);  // keys for wait_key, in order (terminal only)

  std::string program = "prog";  // the name report_error's lines begin with

  // Results.
  std::string output;      // standard output
  std::string transcript;  // standard output with "[clear]", "[read]" and "[key]" where those happened
  std::string errors;      // standard error
  int clears = 0;
  int key_waits = 0;

  bool input_is_terminal() override { return terminal_; }
  std::size_t read_input(char* buffer, std::size_t size) override;
  void write_output(std::string_view text) override;
  void clear_screen() override;
  KeyRead wait_key(Key& key) override;
  void report_error(std::string_view what) override;
  [[noreturn]] void exit(int status) override;

 private:
  std::string input_;
  std::size_t pos_ = 0;
  bool terminal_;
  std::size_t chunk_;
  std::deque<Key> keys_;
};

// Runs a program on a scripted console; returns its exit status (0 when the
// program's routine simply returns).
template <class Console>
int run_scripted(void (*program)(Console&), Console& console) {
  try {
    program(console);
    return 0;
  } catch (const ProgramExit& e) {
    return e.status;
  }
}

}  // namespace platform

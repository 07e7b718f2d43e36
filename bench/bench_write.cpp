// What one write statement of the integer programs costs: write_char of one
// character in a field of 0, then check_io with its break check, as startri
// issues it for every character of its triangle. Measured into the byte
// stream (standard output not a terminal) and into the screen model (where a
// line's characters are held in the stream buffer and go into their cells at
// the line's end), next to the C library's putc_unlocked into a fully
// buffered FILE on /dev/null; and the same statement issued as a run. For
// whole processes see startri_bench.sh and speed_bench.sh.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "intcon/io.hpp"
#include "platform/core/pc_console.hpp"
#include "platform/core/text_screen.hpp"

namespace {

constexpr std::size_t stdio_buffer = 1 << 16;

// A console that sends the byte stream to /dev/null and keeps a screen model
// that no view looks at: only the writer's own cost is left.
class NullConsole final : public platform::PcConsole {
 public:
  explicit NullConsole(bool with_screen) : with_screen_(with_screen) {
    sink_ = std::fopen("/dev/null", "wb");
    if (sink_ == nullptr) std::abort();
  }
  ~NullConsole() override { std::fclose(sink_); }

  Sinks sinks() override { return {with_screen_ ? &model_ : nullptr, nullptr}; }
  void stream_write(const std::uint8_t* bytes, std::size_t count) override { std::fwrite(bytes, 1, count, sink_); }
  void bell() override {}
  // As a real console: the clock is looked at rarely.
  void output_done() override {
    if (++paced_ == 4096) paced_ = 0;
  }
  void present() override {}
  platform::KeyRead read_key(platform::Key&) override { return platform::KeyRead::ended; }
  void discard_typeahead() override {}
  std::uint8_t start_attribute() override { return platform::default_attr; }
  [[noreturn]] void exit(int) override { std::abort(); }

 private:
  bool with_screen_;
  unsigned paced_ = 0;
  platform::TextScreen model_;
  std::FILE* sink_;
};

void BM_putc_unlocked(benchmark::State& state) {
  std::FILE* f = std::fopen("/dev/null", "wb");
  if (f == nullptr) std::abort();
  std::setvbuf(f, nullptr, _IOFBF, stdio_buffer);
  for (auto _ : state) putc_unlocked('*', f);
  std::fclose(f);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_putc_unlocked);

void write_statements(benchmark::State& state, bool with_screen) {
  NullConsole pc(with_screen);
  intcon::Io io(pc);
  for (auto _ : state) {
    io.write_char('*', 0);
    io.check_io();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_statement_stream(benchmark::State& state) { write_statements(state, false); }
BENCHMARK(BM_statement_stream);

void BM_statement_screen(benchmark::State& state) { write_statements(state, true); }
BENCHMARK(BM_statement_screen);

// The same statement issued as a run of 4096, as startri issues a row's
// characters (write_char_statements): the cost per character.
void write_runs(benchmark::State& state, bool with_screen) {
  NullConsole pc(with_screen);
  intcon::Io io(pc);
  constexpr std::int32_t run = 4096;
  for (auto _ : state) io.write_char_statements('*', run);
  state.SetItemsProcessed(state.iterations() * run);
}

void BM_run_stream(benchmark::State& state) { write_runs(state, false); }
BENCHMARK(BM_run_stream);

void BM_run_screen(benchmark::State& state) { write_runs(state, true); }
BENCHMARK(BM_run_screen);

}  // namespace

// The core's two consoles on a fake host: how the integer programs' console
// meets what it is started with (a table of every kind of start), and the
// one way both end a program (a failed write is never a success, a failed
// read is named).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/break_flag.hpp"
#include "platform/core/exit.hpp"
#include "platform/core/program_end.hpp"
#include "platform/core/terminal_pc_console.hpp"
#include "platform/core/terminal_std_console.hpp"
#include "tests/platform/fake_host.hpp"

namespace platform {
namespace {

using View = PcConsoleModes::View;

TEST(PcConsoleModes, FromWhatTheConsoleIsStartedWith) {
  struct Case {
    const char* what;
    PcConsoleStart start;
    PcConsoleModes modes;
  };
  const Case cases[] = {
      {"a terminal both ways", {true, true, "xterm"}, {View::output, false, false, true, 8}},
      {"output redirected: the screen on the keyboard's terminal, the stream logged",
       {true, false, "xterm"},
       {View::keyboard_terminal, true, false, true, 512}},
      {"pipes both ways", {false, false, "xterm"}, {View::none, false, false, false, 0}},
      {"output a terminal, keys piped", {false, true, "xterm"}, {View::output, false, false, false, 8}},
      {"a dumb terminal takes the stream in its charset", {true, true, "dumb"}, {View::none, false, true, true, 0}},
      {"TERM unset: nothing known, the stream", {true, true, nullptr}, {View::none, false, true, true, 0}},
      {"output into a pipe: its reader shows the stream, the keyboard's terminal only gets the keypad mode",
       {true, false, "xterm", true},
       {View::none, false, false, true, 0, true}},
      {"output into a pipe from a dumb terminal: only the stream",
       {true, false, "dumb", true},
       {View::none, false, false, true, 0, false}},
      {"keys and output piped", {false, false, "xterm", true}, {View::none, false, false, false, 0}},
      {"output redirected from a dumb terminal: only the stream",
       {true, false, "dumb"},
       {View::none, false, false, true, 0}},
      {"a console of cells both ways: it paints whatever TERM says",
       {true, true, nullptr, false, true},
       {View::output, false, false, true, 8}},
      {"output a console of cells, keys piped",
       {false, true, nullptr, false, true},
       {View::output, false, false, false, 8}},
      {"output redirected from a console of cells: the screen there, the stream logged",
       {true, false, nullptr, false, true},
       {View::keyboard_terminal, true, false, true, 512}},
      {"output into a pipe from a console of cells: only the stream, and no keypad mode",
       {true, false, nullptr, true, true},
       {View::none, false, false, true, 0, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pc_console_modes(c.start), c.modes);
  }
}

int exit_status(const std::function<void()>& f) {
  try {
    f();
  } catch (const ProgramExit& e) {
    return e.status;
  }
  ADD_FAILURE() << "the program did not end";
  return -1;
}

std::unique_ptr<PcConsole> pc_console(std::unique_ptr<FakeHost> host) {
  return open_terminal_pc_console(std::move(host), "prog");
}

// The keyboard's terminal that cannot be opened leaves no view: the screen
// is then the byte stream on standard output.
TEST(TerminalPcConsole, ScreenOnTheKeyboardsTerminalOnlyWhenItOpens) {
  for (bool opens : {true, false}) {
    auto host = std::make_unique<FakeHost>();
    host->input_terminal = true;
    host->keyboard_terminal_opens = opens;
    auto pc = pc_console(std::move(host));
    const PcConsole::Sinks sinks = pc->sinks();
    EXPECT_EQ(sinks.screen != nullptr, opens);
    EXPECT_EQ(sinks.byte_log != nullptr, opens);
  }
}

// Line feeds told at once (a run's whole lines), or statement ends (a run's
// block where a byte log watches), bring the frame that as many told one by
// one would, at the same line feed, with one look at the clock
// where one by one would look every few.
TEST(TerminalPcConsole, LineFeedsToldAtOnceBringTheFrameOneByOneWould) {
  struct Case {
    int before;  // line feeds told one by one first
    std::size_t count;
    int clock_ms;  // the time, the last frame at 0
    bool frame;
  };
  const Case cases[] = {
      {0, 7, 100, false}, {0, 8, 100, true},   {5, 3, 100, true},   {5, 2, 100, false},
      {7, 1, 100, true},  {0, 800, 100, true}, {0, 800, 10, false}, {3, 0, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.before) + " then " + std::to_string(c.count) + " at " + std::to_string(c.clock_ms));
    // One by one, as line feeds at once, as statement ends at once.
    std::string frames[3];
    int looks[3] = {};
    for (int at_once : {0, 1, 2}) {
      auto owned = std::make_unique<FakeHost>();
      FakeHost& host = *owned;
      host.output_terminal = true;
      auto pc = pc_console(std::move(owned));
      TextScreen* screen = pc->sinks().screen;
      ASSERT_NE(screen, nullptr);
      for (int i = 0; i < c.before; ++i) pc->output_done();
      screen->fill_line(3, Cell{'*', default_attr});
      host.clock = std::chrono::milliseconds{c.clock_ms};
      const std::size_t start = host.output.size();
      const int looked = host.clock_looks;
      if (at_once == 1) {
        pc->line_feeds_done(c.count);
      } else if (at_once == 2) {
        pc->statements_done(c.count);
      } else {
        for (std::size_t i = 0; i < c.count; ++i) pc->output_done();
      }
      frames[at_once] = host.output.substr(start);
      looks[at_once] = host.clock_looks - looked;
    }
    for (int at_once : {1, 2}) {
      EXPECT_EQ(frames[at_once], frames[0]);
      EXPECT_EQ(frames[at_once].find(std::string(80, '*')) != std::string::npos, c.frame);
      EXPECT_LE(looks[at_once], 2);  // a look, and the frame's time
      if (c.count >= 16) {
        EXPECT_GT(looks[0], looks[at_once]);
      }
    }
  }
}

// The byte stream as the screen writer hands it over, each piece as long as
// the console last asked (stream_piece): into a regular file, once the stream
// is long, every write after the first that long ends on a 64 KiB block of the
// file, wherever the file began (the prompt held, a file appended to); into a
// pipe, and in a short stream, nothing is asked of the host and every piece
// is a whole buffer. The bytes are the same either way.
TEST(TerminalPcConsole, StreamIntoAFileLandsOnItsBlocks) {
  constexpr std::size_t capacity = 65536;
  struct Case {
    const char* what;
    std::int64_t file_offset;  // -1: no regular file
    std::size_t first;         // handed over before the long output
    std::size_t total;         // in all
    bool aligned;
    int offset_looks;
  };
  const Case cases[] = {
      {"a new file, a prompt and its echo first", 0, 30, 3 * capacity + 100, true, 1},
      {"a file appended to", 100, 556, 5 * capacity, true, 1},
      {"a file, nothing before", 0, 0, 4 * capacity + 7, true, 1},
      {"a pipe", -1, 30, 3 * capacity + 100, false, 1},
      {"a short stream asks nothing", 0, 30, capacity / 2, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto owned = std::make_unique<FakeHost>();
    FakeHost& host = *owned;
    host.file_offset = c.file_offset;
    auto pc = pc_console(std::move(owned));
    std::string written;
    std::size_t piece = capacity;
    auto hand_over = [&](std::size_t count) {
      std::string bytes;
      for (std::size_t i = 0; i < count; ++i) bytes += static_cast<char>('a' + (written.size() + i) % 26);
      pc->stream_write_ascii(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
      written += bytes;
      piece = pc->stream_piece(capacity);
      ASSERT_GE(piece, 1u);
      ASSERT_LE(piece, capacity);
    };
    if (c.first > 0) hand_over(c.first);
    while (written.size() + piece <= c.total) hand_over(piece);
    if (written.size() < c.total) hand_over(c.total - written.size());
    EXPECT_EQ(exit_status([&] { pc->exit(0); }), 0);
    EXPECT_EQ(host.output, written);
    EXPECT_EQ(host.offset_looks, c.offset_looks);
    // Every write after the first that reaches past a block, but the last,
    // ends on a block of the file.
    const std::uint64_t start = c.file_offset < 0 ? 0 : static_cast<std::uint64_t>(c.file_offset);
    std::uint64_t at = start;
    std::size_t unaligned = 0;
    bool long_yet = false;
    for (std::size_t i = 0; i < host.output_writes.size(); ++i) {
      at += host.output_writes[i];
      const bool last = i + 1 == host.output_writes.size();
      if (long_yet && !last && at % capacity != 0) ++unaligned;
      if (at - start >= capacity) long_yet = true;
    }
    if (c.aligned) {
      EXPECT_EQ(unaligned, 0u);
    } else if (c.file_offset < 0) {
      EXPECT_GT(unaligned, 0u);  // a pipe's pieces are whole buffers, after the prompt
    }
  }
}

// Piped keys a byte each; the byte stream in UTF-8 in a UTF-8 locale; the
// end restores the terminal and gives the status.
TEST(TerminalPcConsole, PipedKeysAndTheStream) {
  auto owned = std::make_unique<FakeHost>();
  FakeHost& host = *owned;
  host.input = {"a\xC5\xBC\r\n"};
  auto pc = pc_console(std::move(owned));
  ASSERT_EQ(pc->sinks().screen, nullptr);
  Key key;
  std::vector<Key> keys;
  while (pc->read_key(key) == KeyRead::key) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<Key>{char_key('a'), char_key(0xBE), char_key(13)}));
  const std::uint8_t bytes[] = {'x', 0xBE};
  pc->stream_write(bytes, sizeof bytes);
  EXPECT_EQ(exit_status([&] { pc->exit(4); }), 4);
  EXPECT_EQ(host.output, "x\xC5\xBC");
  EXPECT_EQ(host.errors, "");
  EXPECT_GE(host.restores, 1);
}

// Into pipes and files the locale is asked about only when text above ASCII
// comes (a start with ASCII text looks none up), once, and the stream and keys
// are then as they would have been.
TEST(TerminalPcConsole, LocaleAskedOnlyForTextAboveAscii) {
  struct Case {
    const char* what;
    bool utf8;
    std::string input;
    std::string written;
    std::string output;
    int asked;
  };
  const Case cases[] = {
      {"ASCII both ways", true, "ab\n", "x\r\n", "x\r\n", 0},
      {"a letter written, UTF-8", true, "a\n", "x\xBE", "x\xC5\xBC", 1},
      {"a letter written, not UTF-8: the code page byte", false, "a\n", "x\xBE", "x\xBE", 1},
      {"a letter typed, then one written", true, "\xC5\xBC\n", "\xBE", "\xC5\xBC", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto owned = std::make_unique<FakeHost>();
    FakeHost& host = *owned;
    host.utf8 = c.utf8;
    host.input = {c.input};
    auto pc = pc_console(std::move(owned));
    Key key;
    while (pc->read_key(key) == KeyRead::key) {
    }
    pc->stream_write(reinterpret_cast<const std::uint8_t*>(c.written.data()), c.written.size());
    EXPECT_EQ(exit_status([&] { pc->exit(0); }), 0);
    EXPECT_EQ(host.output, c.output);
    EXPECT_EQ(host.codeset_asked, c.asked);
  }
}

// The byte stream is written before a read that would wait, for a script
// that waits for the prompt, and not before one that finds input there (a
// write per blank line would be the cost), nor lost at the end.
TEST(TerminalPcConsole, StreamWrittenBeforeAReadThatWouldWait) {
  auto owned = std::make_unique<FakeHost>();
  FakeHost& host = *owned;
  host.input = {"1\n", FakeHost::pause, "2\n"};
  auto pc = pc_console(std::move(owned));
  auto write = [&](const char* text) {
    pc->stream_write(reinterpret_cast<const std::uint8_t*>(text), std::char_traits<char>::length(text));
  };
  Key key;
  write("A");
  ASSERT_EQ(pc->read_key(key), KeyRead::key);
  EXPECT_EQ(key, char_key('1'));
  EXPECT_EQ(host.output, "");  // the input was there
  ASSERT_EQ(pc->read_key(key), KeyRead::key);
  write("B");
  ASSERT_EQ(pc->read_key(key), KeyRead::key);
  EXPECT_EQ(key, char_key('2'));
  EXPECT_EQ(host.output, "AB");  // written before the read that waited
  EXPECT_EQ(host.timeouts, (std::deque<int>{0, 0, -1}));
  write("C");
  EXPECT_EQ(exit_status([&] { pc->exit(0); }), 0);
  EXPECT_EQ(host.output, "ABC");
}

// What was read from a pipe or file and not taken as a key is handed back
// at the end (a file is then set back to just after the last byte used),
// however the program ends: the break key's discard drops keys typed ahead
// at a terminal, not the bytes of a file that the program has not used.
TEST(TerminalPcConsole, InputReadAndNotUsedIsGivenBack) {
  struct Case {
    int keys_read;
    bool discard;
    std::size_t given_back;
  };
  for (const Case& c : {Case{0, false, 0}, Case{1, false, 7}, Case{4, false, 4}, Case{8, false, 0}, Case{2, true, 6}}) {
    SCOPED_TRACE(c.keys_read);
    auto owned = std::make_unique<FakeHost>();
    FakeHost& host = *owned;
    host.input = {"3\n\nrest\n"};  // 8 bytes, 8 keys: the first read takes them all
    auto pc = pc_console(std::move(owned));
    Key key;
    for (int i = 0; i < c.keys_read; ++i) ASSERT_EQ(pc->read_key(key), KeyRead::key);
    if (c.discard) pc->discard_typeahead();
    EXPECT_EQ(exit_status([&] { pc->exit(0); }), 0);
    EXPECT_EQ(host.given_back, c.given_back);
  }
}

// Output into a pipe, whose reader may show it on the keyboard's terminal:
// no view there, only the keypad mode for a terminal's keys, reset at the
// end; a console of cells gets nothing drawn at all, its keys as ever.
TEST(TerminalPcConsole, OutputIntoAPipeLeavesTheKeyboardsTerminalToItsReader) {
  for (bool cells : {false, true}) {
    SCOPED_TRACE(cells ? "a console of cells" : "a terminal of bytes");
    auto owned = std::make_unique<FakeHost>();
    FakeHost& host = *owned;
    host.input_terminal = true;
    host.output_pipe = true;
    host.cells = cells;
    host.input = {"7"};
    KeyDecoder::Step seven;
    seven.keys[seven.count++] = char_key('7');
    host.key_events = {seven};
    auto pc = pc_console(std::move(owned));
    EXPECT_EQ(pc->sinks().screen, nullptr);
    Key key;
    ASSERT_EQ(pc->read_key(key), KeyRead::key);
    EXPECT_EQ(key, char_key('7'));
    const std::uint8_t bytes[] = {'a', '\r', '\n'};
    pc->stream_write(bytes, sizeof bytes);
    EXPECT_EQ(exit_status([&] { pc->exit(0); }), 0);
    EXPECT_EQ(host.output, "a\r\n");
    EXPECT_EQ(host.keyboard_terminal, cells ? "" : TerminalView::keypad_sequence());
    EXPECT_EQ(host.surface_calls, "");
  }
}

// On a console that draws cells the host's surface shows the model, on the
// output's console or, with output redirected, the keyboard's (the stream
// then goes to the output unchanged); a frame comes before every wait and
// at the end, then the cursor is left for the shell. Keys are the console's
// key events; no TERM, charset or escape sequence is asked for or written.
TEST(TerminalPcConsole, OnAConsoleOfCellsTheHostsSurfaceShowsTheScreen) {
  for (bool output_console : {true, false}) {
    SCOPED_TRACE(output_console ? "output the console" : "output redirected");
    auto owned = std::make_unique<FakeHost>();
    FakeHost& host = *owned;
    host.cells = true;
    host.input_terminal = true;
    host.output_terminal = output_console;
    host.term = nullptr;
    KeyDecoder::Step up;
    up.keys[up.count++] = two_code_key(scan::up);
    KeyDecoder::Step no_code;
    no_code.ignored = true;
    host.key_events = {no_code, up};
    auto pc = pc_console(std::move(owned));
    const PcConsole::Sinks sinks = pc->sinks();
    ASSERT_NE(sinks.screen, nullptr);
    EXPECT_EQ(sinks.byte_log != nullptr, !output_console);
    sinks.screen->line(0)[0] = Cell{'A', default_attr};
    pc->bell();
    Key key;
    ASSERT_EQ(pc->read_key(key), KeyRead::key);
    EXPECT_EQ(key, two_code_key(scan::up)) << "a press with no code gives no key";
    EXPECT_EQ(host.drawn_top_line, "A");
    EXPECT_EQ(pc->read_key(key), KeyRead::ended);
    EXPECT_EQ(exit_status([&] { pc->exit(0); }), 0);
    const std::string on = output_console ? "@output " : "@keyboard ";
    // A frame before each of the three waits and one at the end, the bell
    // rung with the first.
    EXPECT_EQ(host.surface_calls, "bell" + on + "draw" + on + "draw" + on + "draw" + on + "draw" + on + "leave" + on);
    EXPECT_EQ(host.output, "");
    EXPECT_EQ(host.keyboard_terminal, "");
    EXPECT_EQ(host.codeset_asked, 0);
  }
}

TEST(TerminalPcConsole, AReadErrorIsNamedAndEndsTheProgram) {
  for (int how = 0; how < 3; ++how) {
    SCOPED_TRACE(how == 0 ? "a pipe" : how == 1 ? "a raw terminal" : "a console's key events");
    auto owned = std::make_unique<FakeHost>();
    FakeHost& host = *owned;
    host.input_terminal = how > 0;
    host.cells = how == 2;
    host.read_error = "Input/output error";
    auto pc = pc_console(std::move(owned));
    Key key;
    EXPECT_EQ(exit_status([&] { pc->read_key(key); }), 1);
    EXPECT_EQ(host.errors, "prog: cannot read standard input: Input/output error\n");
  }
}

// Output lost is never a success: a status of 0 becomes 1, another stays.
TEST(ConsoleEnd, AFailedWriteIsReportedAndNeverASuccess) {
  struct Case {
    int status, ends_with;
  };
  for (const Case c : {Case{0, 1}, Case{3, 3}}) {
    SCOPED_TRACE(c.status);
    {
      auto owned = std::make_unique<FakeHost>();
      FakeHost& host = *owned;
      host.write_error = "No space left on device";
      auto pc = pc_console(std::move(owned));
      const std::uint8_t byte = 'x';
      pc->stream_write(&byte, 1);
      EXPECT_EQ(exit_status([&] { pc->exit(c.status); }), c.ends_with);
      EXPECT_EQ(host.errors, "prog: write error: No space left on device\n");
    }
    {
      auto owned = std::make_unique<FakeHost>();
      FakeHost& host = *owned;
      host.write_error = "No space left on device";
      auto std_console = open_terminal_std_console(std::move(owned), "prog");
      std_console->write_output("x");
      EXPECT_EQ(exit_status([&] { std_console->exit(c.status); }), c.ends_with);
      EXPECT_EQ(host.errors, "prog: write error: No space left on device\n");
    }
  }
  EXPECT_EQ(checked_end("prog", 0, nullptr).status, 0);
  EXPECT_EQ(checked_end("prog", 0, nullptr).message, "");
}

TEST(TerminalStdConsole, AReadErrorIsNamedAndEndsTheProgram) {
  for (int how = 0; how < 4; ++how) {
    const bool key_wait = how > 0;
    SCOPED_TRACE(how == 0   ? "line input"
                 : how == 1 ? "key wait, a pipe"
                 : how == 2 ? "key wait, a raw terminal"
                            : "key wait, a console's key events");
    auto owned = std::make_unique<FakeHost>();
    FakeHost& host = *owned;
    host.input_terminal = how >= 2;
    host.cells = how == 3;
    host.read_error = "Input/output error";
    auto con = open_terminal_std_console(std::move(owned), "prog");
    char buffer[16];
    Key key;
    EXPECT_EQ(exit_status([&] {
                if (key_wait)
                  con->wait_key(key);
                else
                  con->read_input(buffer, sizeof buffer);
              }),
              1);
    EXPECT_EQ(host.errors, "prog: cannot read standard input: Input/output error\n");
  }
}

// A program's own message is one line that names it, on a line of its own
// after a prompt the terminal shows.
TEST(TerminalStdConsole, AReportNamesTheProgram) {
  auto owned = std::make_unique<FakeHost>();
  FakeHost& host = *owned;
  host.output_terminal = true;
  auto con = open_terminal_std_console(std::move(owned), "prog");
  con->write_output("n = ");
  con->report_error("no accuracy given before the end of input");
  EXPECT_EQ(host.errors, "\nprog: no accuracy given before the end of input\n");
}

// Standard output redirected, the keyboard a terminal: the dialogue shows
// there too, and the screen is cleared on the process's own terminal only
// when that can paint.
TEST(TerminalStdConsole, DialogueOnTheKeyboardsTerminal) {
  for (const char* term : {"xterm", "dumb"}) {
    SCOPED_TRACE(term);
    auto owned = std::make_unique<FakeHost>();
    FakeHost& host = *owned;
    host.input_terminal = true;
    host.term = term;
    auto con = open_terminal_std_console(std::move(owned), "prog");
    con->clear_screen();
    con->write_output("n = ");
    EXPECT_EQ(host.keyboard_terminal, "n = ");
    EXPECT_EQ(host.output, "") << "buffered until the program waits or ends";
    EXPECT_EQ(exit_status([&] { con->exit(0); }), 0);
    EXPECT_EQ(host.output, "n = ");
    EXPECT_EQ(host.controlling_terminal, std::string(term) == "xterm" ? "\x1b[H\x1b[2J" : "");
  }
}

// A console that draws cells clears its own window, whatever TERM says,
// and its key wait takes one key event: a press with no code is a key
// press all the same.
TEST(TerminalStdConsole, OnAConsoleOfCellsTheConsoleClearsAndGivesTheKey) {
  auto owned = std::make_unique<FakeHost>();
  FakeHost& host = *owned;
  host.cells = true;
  host.input_terminal = true;
  host.output_terminal = true;
  host.term = nullptr;
  KeyDecoder::Step no_code;
  no_code.ignored = true;
  host.key_events = {no_code};
  auto con = open_terminal_std_console(std::move(owned), "prog");
  con->clear_screen();
  EXPECT_EQ(host.cell_clears, 1);
  EXPECT_EQ(host.controlling_terminal, "");
  Key key{7, 7};
  ASSERT_EQ(con->wait_key(key), KeyRead::key);
  EXPECT_EQ(key, Key{});
  EXPECT_FALSE(host.raw) << "restored after the key";
}

// The screen clear goes to the process's own terminal (or a console of
// cells clears its window) when standard input or output is a terminal;
// with neither (a pipeline, a batch job) no terminal is touched at all.
TEST(TerminalStdConsole, TheScreenIsClearedOnlyWhenAStreamIsATerminal) {
  struct Case {
    bool input_terminal, output_terminal;
    bool cells;           // a console that draws cells
    const char* cleared;  // on the controlling terminal
    int cell_clears;
  };
  const Case cases[] = {
      {true, true, false, "\x1b[H\x1b[2J", 0},
      {true, false, false, "\x1b[H\x1b[2J", 0},
      {false, true, false, "\x1b[H\x1b[2J", 0},
      {false, false, false, "", 0},
      {false, true, true, "", 1},
      {false, false, true, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("input ") + (c.input_terminal ? "a terminal" : "a pipe") + ", output " +
                 (c.output_terminal ? "a terminal" : "a pipe") + (c.cells ? ", cells" : ""));
    auto owned = std::make_unique<FakeHost>();
    FakeHost& host = *owned;
    host.input_terminal = c.input_terminal;
    host.output_terminal = c.output_terminal;
    host.cells = c.cells;
    host.term = "xterm";
    auto con = open_terminal_std_console(std::move(owned), "prog");
    con->clear_screen();
    EXPECT_EQ(exit_status([&] { con->exit(0); }), 0);
    EXPECT_EQ(host.controlling_terminal, c.cleared);
    EXPECT_EQ(host.cell_clears, c.cell_clears);
    EXPECT_EQ(host.keyboard_terminal, "");
  }
}

// The result line has no line end of its own. A terminal that shows it gets
// one at the end, so the shell's prompt starts a line of its own; a pipe or
// file gets exactly the program's bytes.
TEST(TerminalStdConsole, ATerminalShowingTheLastLineGetsItsLineEndAtTheEnd) {
  struct Case {
    const char* what;
    bool input_terminal, output_terminal;
    const char* written;
    const char* output;             // standard output, at the end
    const char* keyboard_terminal;  // the dialogue's copy, when output is redirected
  };
  const Case cases[] = {
      {"output a terminal", false, true, "Suma 4.000000", "Suma 4.000000\n", ""},
      {"output a terminal, line ended", false, true, "Suma\n", "Suma\n", ""},
      {"output a pipe, keyboard a terminal", true, false, "Suma 4.000000", "Suma 4.000000", "Suma 4.000000\n"},
      {"all pipes", false, false, "Suma 4.000000", "Suma 4.000000", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto owned = std::make_unique<FakeHost>();
    FakeHost& host = *owned;
    host.input_terminal = c.input_terminal;
    host.output_terminal = c.output_terminal;
    auto con = open_terminal_std_console(std::move(owned), "prog");
    con->write_output(c.written);
    EXPECT_EQ(exit_status([&] { con->exit(0); }), 0);
    EXPECT_EQ(host.output, c.output);
    EXPECT_EQ(host.keyboard_terminal, c.keyboard_terminal);
  }
}

}  // namespace
}  // namespace platform

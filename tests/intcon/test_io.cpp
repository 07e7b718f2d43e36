// Tests of the integer programs' reader and writer: number tokens and their
// values or code 106, separators across lines, the pending error blocking a
// statement, ending input lines, field widths, checked and unchecked
// statements, the run-time error message and the end of the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "intcon/io.hpp"
#include "platform/core/break_flag.hpp"
#include "platform/core/exit.hpp"
#include "platform/core/scripted.hpp"
#include "tests/intcon/support.hpp"

namespace {

using platform::ScriptedPcConsole;
using Output = ScriptedPcConsole::Output;

using intcon_test::exit_status;

// ---- Number tokens ----

struct TokenCase {
  std::string token;
  std::int32_t value;  // when accepted
  bool malformed;
};

class Tokens : public testing::TestWithParam<TokenCase> {};

TEST_P(Tokens, ValueOrCode106) {
  const TokenCase& t = GetParam();
  ScriptedPcConsole pc(Output::stream);
  pc.type(" " + t.token + " 42\r");
  intcon::Io io(pc);
  const std::int32_t got = io.read_number();
  const std::uint16_t code = io.take_io_error();
  if (t.malformed) {
    EXPECT_EQ(code, 106) << t.token;
    EXPECT_EQ(got, 0) << t.token;
  } else {
    EXPECT_EQ(code, 0) << t.token;
    EXPECT_EQ(got, t.value) << t.token;
  }
  // Either way the token is consumed and the separator behind it left.
  ASSERT_TRUE(io.console().has_unread_byte()) << t.token;
  EXPECT_EQ(io.console().next_byte(), ' ') << t.token;
  EXPECT_EQ(io.read_number(), 42) << t.token;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Tokens,
    testing::Values(
        TokenCase{"0", 0, false}, TokenCase{"007", 7, false}, TokenCase{"+7", 7, false}, TokenCase{"-0", 0, false},
        TokenCase{"-15", -15, false}, TokenCase{"$ff", 255, false}, TokenCase{"$FF", 255, false},
        TokenCase{"$aB", 171, false}, TokenCase{"-$10", -16, false}, TokenCase{"$FFFFFFFF", -1, false},
        TokenCase{"$7FFFFFFF", 2147483647, false}, TokenCase{"$80000000", INT32_MIN, false},
        TokenCase{"-$FFFFFFFF", 1, false}, TokenCase{"-$80000000", INT32_MIN, false},
        TokenCase{"$00000000000000FF", 255, false},  // leading zeros shift nothing out
        TokenCase{"2147483647", 2147483647, false}, TokenCase{"-2147483648", INT32_MIN, false},
        TokenCase{"+2147483647", 2147483647, false}, TokenCase{"00000000000000000002147483647", 2147483647, false},
        TokenCase{"2147483648", 0, true}, TokenCase{"-2147483649", 0, true}, TokenCase{"$100000000", 0, true},
        TokenCase{"$123456789", 0, true},
        // Values that a plain 32-bit accumulation would wrap into range.
        TokenCase{"4294967296", 0, true}, TokenCase{"4294967303", 0, true}, TokenCase{"2684354560", 0, true},
        TokenCase{"99999999999999999999", 0, true}, TokenCase{"12abc", 0, true}, TokenCase{"1.5", 0, true},
        TokenCase{"1e3", 0, true}, TokenCase{"0x10", 0, true}, TokenCase{"--1", 0, true}, TokenCase{"+-1", 0, true},
        TokenCase{"$-1", 0, true}, TokenCase{"+$", 0, true}, TokenCase{"-$", 0, true}, TokenCase{"+", 0, true},
        TokenCase{"-", 0, true}, TokenCase{"$", 0, true}, TokenCase{"$$1", 0, true}, TokenCase{"$fg", 0, true},
        TokenCase{"1$", 0, true}, TokenCase{"1,2,3,100", 0, true}, TokenCase{"5,", 0, true},
        TokenCase{"\x80", 0, true}));

// The 16-bit read refuses what its variable cannot hold, as a malformed
// number: code 106, the value 0, and the rest of the line left for the next read.
TEST(ReadNumber16, RefusesValuesOutsideSixteenBits) {
  struct Case {
    const char* token;
    std::int16_t value;
    bool refused;
  };
  for (const Case& c :
       {Case{"32767", 32767, false}, Case{"-32768", -32768, false}, Case{"$7FFF", 32767, false},
        Case{"$FFFFFFFF", -1, false}, Case{"32768", 0, true}, Case{"-32769", 0, true}, Case{"40000", 0, true},
        Case{"65541", 0, true}, Case{"65536", 0, true}, Case{"$8000", 0, true}, Case{"abc", 0, true}}) {
    ScriptedPcConsole pc;
    pc.type(std::string(c.token) + " 5\r");
    intcon::Io io(pc);
    EXPECT_EQ(io.read_number16(), c.value) << c.token;
    io.end_input_line();  // does nothing while the code is pending
    EXPECT_EQ(io.take_io_error(), c.refused ? 106 : 0) << c.token;
    if (c.refused) {
      EXPECT_EQ(io.read_number16(), 5) << c.token;
    }
  }
}

TEST(ReadNumber, SignAloneThenNumberStaysInInput) {
  ScriptedPcConsole pc;
  pc.type("+ 5\r");
  intcon::Io io(pc);
  EXPECT_EQ(io.read_number(), 0);
  EXPECT_EQ(io.take_io_error(), 106);
  EXPECT_EQ(io.read_number(), 5);
  EXPECT_EQ(io.take_io_error(), 0);
}

TEST(ReadNumber, LongTokenIsCutAfter32) {
  const std::string zeros7 = std::string(32, '0') + "7";
  {
    ScriptedPcConsole pc;
    pc.type(zeros7 + "\r");
    intcon::Io io(pc);
    EXPECT_EQ(io.read_number(), 0);
    EXPECT_EQ(io.io_error(), 0);
    EXPECT_EQ(io.read_number(), 7);
  }
  {
    ScriptedPcConsole pc;
    pc.type(zeros7 + "\r8\r");
    intcon::Io io(pc);
    EXPECT_EQ(io.read_number(), 0);
    io.end_input_line();  // drops the 7
    EXPECT_EQ(io.read_number(), 8);
  }
  {
    // 33 characters: the first 32 are malformed on their own, the rest reads on.
    ScriptedPcConsole pc;
    pc.type(std::string(31, '1') + "x5\r");
    intcon::Io io(pc);
    EXPECT_EQ(io.read_number(), 0);
    EXPECT_EQ(io.take_io_error(), 106);
    EXPECT_EQ(io.read_number(), 5);
  }
}

TEST(ReadNumber, SeparatorsAcrossLines) {
  // Empty and blank lines are passed over; the read waits for a further line.
  ScriptedPcConsole pc;
  pc.type("\r   \r  -12  \r");
  intcon::Io io(pc);
  EXPECT_EQ(io.read_number(), -12);
  EXPECT_EQ(io.io_error(), 0);
  EXPECT_EQ(pc.bytes, "\r\n   \r\n  -12  \r\n");
}

TEST(ReadNumber, FourNumbersHoweverTheLinesFall) {
  for (const char* typed : {"2 5 10 100 99\r7\r", "2\r5\r10\r100 99\r7\r", "2 5\r10 100 99\r7\r"}) {
    ScriptedPcConsole pc;
    pc.type(typed);
    intcon::Io io(pc);
    const std::int32_t a = io.read_number(), b = io.read_number(), c = io.read_number(), d = io.read_number();
    io.end_input_line();  // the rest of the fourth number's line goes
    io.check_io();
    EXPECT_EQ(a, 2) << typed;
    EXPECT_EQ(b, 5) << typed;
    EXPECT_EQ(c, 10) << typed;
    EXPECT_EQ(d, 100) << typed;
    EXPECT_EQ(io.read_number(), 7) << typed;
  }
}

TEST(ReadNumber, EndOfInputYieldsZeroWithoutError) {
  for (const char* typed : {"", "   ", "3"}) {
    ScriptedPcConsole pc(Output::stream);
    pc.type(typed);
    intcon::Io io(pc);
    if (std::string(typed) == "3") {
      EXPECT_EQ(io.read_number(), 3);  // a last line without Enter counts
    }
    EXPECT_EQ(io.read_number(), 0) << typed;
    EXPECT_EQ(io.io_error(), 0) << typed;
    EXPECT_TRUE(io.console().input_ended()) << typed;
    io.end_input_line();  // returns at once
    EXPECT_EQ(io.read_number(), 0);
    EXPECT_EQ(io.wait_key(), 0);
  }
}

// ---- A pending error blocks the statement ----

TEST(PendingError, BlocksEveryLaterOperation) {
  ScriptedPcConsole pc;
  pc.type("7 abc 5\r9\r");
  intcon::Io io(pc);
  EXPECT_EQ(io.read_number(), 7);
  EXPECT_EQ(io.read_number(), 0);
  ASSERT_EQ(io.io_error(), 106);

  const int reads = pc.key_reads;
  const int pos = io.console().read_pos();
  const std::string written = pc.bytes;
  EXPECT_EQ(io.read_number(), 0);  // no input touched, no waiting
  io.end_input_line();
  io.write_text("text", 10);
  io.write_char('c', 3);
  io.write_number(12, 4);
  io.end_output_line();
  EXPECT_EQ(pc.key_reads, reads);
  EXPECT_EQ(io.console().read_pos(), pos);
  EXPECT_EQ(pc.bytes, written);

  // Unchecked: the program takes the code and the rest of the line reads on.
  EXPECT_EQ(io.take_io_error(), 106);
  EXPECT_EQ(io.take_io_error(), 0);
  EXPECT_EQ(io.read_number(), 5);
  EXPECT_EQ(pc.key_reads, reads);
}

// The same on a screen no byte log watches and on a plain byte stream, where
// the writes take the console's fast path: nothing is written while the code
// is pending, what came before stays, and writing resumes once it is taken.
TEST(PendingError, HoldsWritesOnEveryKindOfConsole) {
  struct Case {
    const char* what;
    Output output;
    bool logged;
  };
  for (const Case& c : {Case{"logged screen", Output::screen, true}, Case{"plain screen", Output::screen, false},
                        Case{"plain stream", Output::stream, false}}) {
    SCOPED_TRACE(c.what);
    ScriptedPcConsole pc(c.output, c.logged ? ScriptedPcConsole::Log::bytes : ScriptedPcConsole::Log::none);
    pc.type("x 5\r");
    {
      intcon::Io io(pc);
      io.write_char('a', 0);
      EXPECT_EQ(io.read_number(), 0);
      io.write_char('b', 0);
      io.write_char('c', 5);
      io.write_text("text", 0);
      io.end_output_line();
      EXPECT_EQ(io.take_io_error(), 106);
      io.write_char('d', 0);
      io.write_char('e', 2);
    }
    if (c.output == Output::stream) {
      EXPECT_EQ(pc.stream, "ax 5\r\nd e");
    } else {
      EXPECT_EQ(pc.model.text(0), "ax 5");
      EXPECT_EQ(pc.model.text(1), "d e");
    }
  }
}

// The break key's "^C" is written whatever error is pending.
TEST(PendingError, BreakStillWritesItsMark) {
  for (bool logged : {true, false}) {
    SCOPED_TRACE(logged);
    ScriptedPcConsole pc(Output::stream, logged ? ScriptedPcConsole::Log::bytes : ScriptedPcConsole::Log::none);
    pc.type("x\r");
    intcon::Io io(pc);
    EXPECT_EQ(io.read_number(), 0);
    platform::break_flag = 1;
    EXPECT_EQ(exit_status([&] { io.check_io(); }), 255);
    EXPECT_EQ(pc.stream, "x\r\n^C\r\n");
  }
}

// ---- Ending the input line ----

TEST(EndInputLine, AfterNumbersDropsTheRestWithoutWaiting) {
  ScriptedPcConsole pc;
  pc.type("1 2 3\r4\r");
  intcon::Io io(pc);
  EXPECT_EQ(io.read_number(), 1);
  const int reads = pc.key_reads;
  io.end_input_line();
  EXPECT_EQ(pc.key_reads, reads);
  EXPECT_EQ(io.console().read_pos(), io.console().end_pos());  // CR and LF both consumed
  EXPECT_EQ(io.read_number(), 4);
}

TEST(EndInputLine, WithNothingLeftWaitsForAWholeLine) {
  ScriptedPcConsole pc;
  pc.type("ab\bc d\r5\r");
  intcon::Io io(pc);
  io.end_input_line();  // the line is typed, echoed, edited and dropped
  EXPECT_EQ(pc.bytes, "ab\b \bc d\r\n");
  EXPECT_EQ(io.read_number(), 5);
}

TEST(EndInputLine, AfterTheLastNumberOfALineWaitsForTheNext) {
  // The CR behind the number is still there: only it and its LF go.
  ScriptedPcConsole pc;
  pc.type("5\r6\r");
  intcon::Io io(pc);
  EXPECT_EQ(io.read_number(), 5);
  io.end_input_line();
  EXPECT_EQ(pc.bytes, "5\r\n");
  EXPECT_EQ(io.read_number(), 6);
}

// ---- Field widths ----

struct FieldCase {
  const char* name;
  std::function<void(intcon::Io&)> write;
  std::string out;
};

class Fields : public testing::TestWithParam<FieldCase> {};

// Logged, and as shipped, where a short field goes out in one copy.
TEST_P(Fields, FillThenValueNeverCut) {
  for (auto log : {ScriptedPcConsole::Log::bytes, ScriptedPcConsole::Log::none}) {
    for (auto output : {Output::stream, Output::screen}) {
      ScriptedPcConsole pc(output, log);
      {
        intcon::Io io(pc);
        io.write_text("<", 0);
        GetParam().write(io);
        io.write_text(">", 0);
        io.check_io();
      }
      if (output == Output::stream) {
        EXPECT_EQ(pc.stream, "<" + GetParam().out + ">");
      } else if (GetParam().out.find_first_of("\a\r\n") == std::string::npos) {
        std::string shown;
        for (int y = 0; y < 5; ++y) shown += pc.model.raw_text(y);
        shown.erase(shown.find_last_not_of(' ') + 1);
        EXPECT_EQ(shown, "<" + GetParam().out + ">");
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Fields,
    testing::Values(
        FieldCase{"number_wider_than_field", [](intcon::Io& io) { io.write_number(123, 2); }, "123"},
        FieldCase{"negative_in_3", [](intcon::Io& io) { io.write_number(-5, 3); }, " -5"},
        FieldCase{"hundred_in_4", [](intcon::Io& io) { io.write_number(100, 4); }, " 100"},
        FieldCase{"width_0", [](intcon::Io& io) { io.write_number(50, 0); }, "50"},
        FieldCase{"zero", [](intcon::Io& io) { io.write_number(0, 1); }, "0"},
        FieldCase{"int32_min", [](intcon::Io& io) { io.write_number(INT32_MIN, 0); }, "-2147483648"},
        FieldCase{"int32_max_in_12", [](intcon::Io& io) { io.write_number(INT32_MAX, 12); }, "  2147483647"},
        FieldCase{"negative_width", [](intcon::Io& io) { io.write_number(7, -3); }, "7"},
        FieldCase{"bar_in_2", [](intcon::Io& io) { io.write_char('|', 2); }, " |"},
        FieldCase{"char_in_0", [](intcon::Io& io) { io.write_char('*', 0); }, "*"},
        FieldCase{"char_in_4", [](intcon::Io& io) { io.write_char('*', 4); }, "   *"},
        FieldCase{"text_in_6", [](intcon::Io& io) { io.write_text("abc", 6); }, "   abc"},
        FieldCase{"text_wider", [](intcon::Io& io) { io.write_text("abcdef", 3); }, "abcdef"},
        FieldCase{"text_min_width", [](intcon::Io& io) { io.write_text("a", INT16_MIN); }, "a"},
        FieldCase{"wide_field", [](intcon::Io& io) { io.write_char('x', 300); }, std::string(299, ' ') + "x"},
        FieldCase{"char_in_16", [](intcon::Io& io) { io.write_char('x', 16); }, std::string(15, ' ') + "x"},
        FieldCase{"char_in_17", [](intcon::Io& io) { io.write_char('x', 17); }, std::string(16, ' ') + "x"},
        FieldCase{"bell_in_3", [](intcon::Io& io) { io.write_char('\a', 3); }, "  \a"},
        FieldCase{"number_in_16", [](intcon::Io& io) { io.write_number(-42, 16); }, std::string(13, ' ') + "-42"},
        FieldCase{"number_in_17", [](intcon::Io& io) { io.write_number(-42, 17); }, std::string(14, ' ') + "-42"},
        FieldCase{"int32_min_in_16", [](intcon::Io& io) { io.write_number(INT32_MIN, 16); },
                  std::string(5, ' ') + "-2147483648"},
        FieldCase{"line_end", [](intcon::Io& io) { io.end_output_line(); }, "\r\n"}),
    [](const testing::TestParamInfo<FieldCase>& p) { return std::string(p.param.name); });

// A field built in place in the writer's buffer must be what the byte by
// byte path gives wherever it falls: at every digit count and sign, in
// widths around the number's length and around the 16 bytes of room, across
// the 80th column of a screen line, and across the end of the 64 KiB stream
// buffer. Each case is written after `lead` bytes of text, on every path,
// and compared with the fields formatted plainly.
struct Field {
  enum class Kind { number, character, text } kind;
  std::int32_t value;  // the number, or the character
  std::int16_t width;
};

std::string formatted(const Field& f) {
  std::string text = f.kind == Field::Kind::number      ? std::to_string(f.value)
                     : f.kind == Field::Kind::character ? std::string(1, static_cast<char>(f.value))
                                                        : std::string("abc");
  if (f.width > 0 && static_cast<std::size_t>(f.width) > text.size())
    text.insert(0, static_cast<std::size_t>(f.width) - text.size(), ' ');
  return text;
}

void write_field(intcon::Io& io, const Field& f) {
  switch (f.kind) {
    case Field::Kind::number: io.write_number(f.value, f.width); break;
    case Field::Kind::character: io.write_char(static_cast<char>(f.value), f.width); break;
    case Field::Kind::text: io.write_text("abc", f.width); break;
  }
}

TEST(FieldsInPlace, SameAsPlainFormattingAtEveryEdge) {
  struct Case {
    std::size_t lead;
    std::vector<Field> fields;
  };
  using K = Field::Kind;
  std::vector<Case> cases;
  // Every digit count, both signs, widths from below the length to past the room.
  std::vector<Field> numbers;
  for (std::int64_t power = 1; power <= 1000000000; power *= 10) {
    for (std::int64_t v : {power - 1, power, -(power - 1), -power}) {
      const auto value = static_cast<std::int32_t>(v);
      const auto length = static_cast<std::int16_t>(std::to_string(value).size());
      for (std::int16_t w :
           {std::int16_t{0}, static_cast<std::int16_t>(length - 1), length, static_cast<std::int16_t>(length + 1),
            std::int16_t{15}, std::int16_t{16}, std::int16_t{17}})
        numbers.push_back({K::number, value, w});
    }
  }
  for (std::int32_t v : {INT32_MAX, INT32_MIN, INT32_MIN + 1})
    for (int w : {0, 10, 11, 12, 16}) numbers.push_back({K::number, v, static_cast<std::int16_t>(w)});
  cases.push_back({0, numbers});
  // Fields that reach, end at or cross the 80th column.
  const std::vector<Field> row{{K::number, -32768, 12}, {K::character, '|', 16}, {K::number, 7, 3},
                               {K::text, 0, 6},         {K::character, '|', 2},  {K::number, 32767, 16}};
  for (std::size_t lead = 62; lead <= 80; ++lead) cases.push_back({lead, row});
  // Fields that reach, end at or cross the end of the stream buffer.
  for (std::size_t lead = 65536 - 34; lead <= 65536; ++lead) cases.push_back({lead, row});

  for (const Case& c : cases) {
    SCOPED_TRACE("after " + std::to_string(c.lead) + " bytes");
    std::string expected(c.lead, '.');
    for (const Field& f : c.fields) expected += formatted(f);
    for (auto output : {Output::stream, Output::screen}) {
      // The long leads are for the stream buffer's end.
      if (output == Output::screen && c.lead > 80) continue;
      ScriptedPcConsole logged(output, ScriptedPcConsole::Log::bytes);
      ScriptedPcConsole plain(output, ScriptedPcConsole::Log::none);
      for (ScriptedPcConsole* pc : {&logged, &plain}) {
        intcon::Io io(*pc);
        io.write_text(std::string(c.lead, '.'), 0);
        for (const Field& f : c.fields) {
          write_field(io, f);
          io.check_io();
        }
      }
      if (output == Output::stream) {
        EXPECT_EQ(logged.stream, expected);
        EXPECT_EQ(plain.stream, expected);
        continue;
      }
      // Longer than the screen, the text scrolled: the paths against each other.
      constexpr std::size_t columns = platform::TextScreen::columns;
      const bool fits = expected.size() < (platform::TextScreen::lines - 1) * columns;
      for (int y = 0; y < platform::TextScreen::lines; ++y) {
        EXPECT_EQ(plain.model.raw_text(y), logged.model.raw_text(y)) << "line " << y;
        if (!fits) continue;
        const std::size_t from = static_cast<std::size_t>(y) * columns;
        std::string line = from < expected.size() ? expected.substr(from, columns) : "";
        line.resize(columns, ' ');
        EXPECT_EQ(plain.model.raw_text(y), line) << "line " << y;
      }
      EXPECT_EQ(plain.model.cursor_x, logged.model.cursor_x);
      EXPECT_EQ(plain.model.cursor_y, logged.model.cursor_y);
      EXPECT_EQ(plain.model.cursor_x, static_cast<int>(expected.size() % platform::TextScreen::columns));
    }
  }
}

// ---- Checked statements and the end of the program ----

TEST(CheckIo, FailedCheckWritesTheMessageAndExitsWithTheCode) {
  ScriptedPcConsole pc(Output::stream);
  int line = 0;
  int status = 0;
  {
    intcon::Io io(pc);
    pc.type("12 x1 3\r");
    status = exit_status([&] {
      io.write_text("P: ", 0);
      io.check_io();
      io.read_number();
      io.read_number();
      io.read_number();
      io.end_input_line();
      // The call must be on the line it records.
      // clang-format off
      line = __LINE__; io.check_io();
      // clang-format on
    });
  }
  EXPECT_EQ(status, 106);
  EXPECT_EQ(pc.stream, "P: 12 x1 3\r\nRuntime error 106 at test_io:" + std::to_string(line) + ".\r\n");
  EXPECT_EQ(pc.bytes, pc.stream);
}

TEST(CheckIo, MessageGoesBelowTheEchoedInputOnTheScreen) {
  ScriptedPcConsole pc;
  intcon::Io io(pc);
  pc.type("2 5 z 100\r");
  int line = 0;
  const int status = exit_status([&] {
    io.clear_screen();
    io.write_text("Podaj:", 0);
    io.end_output_line();
    io.check_io();
    for (int i = 0; i < 4; ++i) io.read_number();
    io.end_input_line();
    // The call must be on the line it records.
    // clang-format off
    line = __LINE__; io.check_io();
    // clang-format on
  });
  EXPECT_EQ(status, 106);
  EXPECT_EQ(pc.model.text(0), "Podaj:");
  EXPECT_EQ(pc.model.text(1), "2 5 z 100");
  EXPECT_EQ(pc.model.text(2), "Runtime error 106 at test_io:" + std::to_string(line) + ".");
  EXPECT_EQ(pc.model.cursor_y, 3);
  EXPECT_EQ(pc.model.cursor_x, 0);
}

TEST(CheckIo, PassesWithoutAnErrorAndHeedsTheBreakKey) {
  for (Output out : {Output::screen, Output::stream}) {
    ScriptedPcConsole pc(out);
    pc.break_after_bytes(5).type("keys");
    int statements = 0;
    {
      intcon::Io io(pc);
      const int status = exit_status([&] {
        for (;;) {
          io.write_char('*', 2);  // two bytes a statement
          io.check_io();
          ++statements;
        }
      });
      EXPECT_EQ(status, 255);
    }
    EXPECT_EQ(statements, 2);  // the third statement passes byte 5 and ends there
    EXPECT_EQ(pc.bytes, " * * *^C\r\n");
    EXPECT_EQ(pc.keys_left(), 0u);
    EXPECT_EQ(platform::break_flag, 0);
    if (out == Output::stream) {
      EXPECT_EQ(pc.stream, pc.bytes);
    }
  }
}

TEST(TakeIoError, IsAStatementEndToo) {
  ScriptedPcConsole pc(Output::stream);
  pc.type("x\r").break_after_bytes(3);
  {
    intcon::Io io(pc);
    const int status = exit_status([&] {
      io.read_number();  // echoes "x" CR LF: three bytes
      io.take_io_error();
      io.write_text("not reached", 0);
    });
    EXPECT_EQ(status, 255);
  }
  EXPECT_EQ(pc.stream, "x\r\n^C\r\n");
}

TEST(EndProgram, AllOutputThenTheStatus) {
  ScriptedPcConsole pc(Output::stream);
  int status = 0;
  {
    intcon::Io io(pc);
    status = exit_status([&] {
      io.write_text("done", 0);
      io.end_program(0);
    });
    EXPECT_EQ(pc.stream, "done");  // on the stream before the end, not only at teardown
  }
  EXPECT_EQ(status, 0);
  EXPECT_EQ(pc.stream, "done");
}

TEST(Location, BaseNameWithoutExtensionAndLine) {
  EXPECT_EQ(intcon::location_text({"/src/intcon/notecombo.cpp", 27}), "notecombo:27");
  EXPECT_EQ(intcon::location_text({"startri.cpp", 5}), "startri:5");
  EXPECT_EQ(intcon::location_text({"C:\\src\\startri.cc", 9}), "startri:9");
}

}  // namespace

// ---- A run of the same write statement ----

namespace runs {

// A line's 80 cells, characters and colours.
std::string cells_text(const platform::Cell* l) {
  std::string s;
  for (int x = 0; x < platform::TextScreen::columns; ++x) {
    s += static_cast<char>(l[x].ch);
    s += static_cast<char>(l[x].attr);
  }
  return s + '|';
}

// The screen as a view sees it: its lines, the cursor, the scroll count.
std::string screen_text(const platform::TextScreen& m) {
  std::string s;
  for (int y = 0; y < platform::TextScreen::lines; ++y) s += cells_text(m.line(y));
  return s + std::to_string(m.cursor_x) + "," + std::to_string(m.cursor_y) + "," + std::to_string(m.scroll_count());
}

// A console with no keys (every read finds the input ended), no bell and no
// view: what is left to a test's console is where the output goes.
class KeylessConsole : public platform::PcConsole {
 public:
  void bell() override {}
  void present() override {}
  platform::KeyRead read_key(platform::Key&) override { return platform::KeyRead::ended; }
  void discard_typeahead() override {}
  std::uint8_t start_attribute() override { return platform::default_attr; }
  [[noreturn]] void exit(int code) override { throw platform::ProgramExit{code}; }
};

// A screen or stream as the real console's: the run takes its block path,
// with a byte log watching (`logged`, as when the screen shows on the
// keyboard's terminal and the log goes to standard output) or none.
// `break_at` sets the break flag as the break key would, during the run: at
// that many stream blocks handed over, or that many line feeds on the
// screen; where a log watches, that many statement ends. At every line feed
// it is told of, it notes what a view looking then would see (a digest of
// the screen and cursor); at every statement end told where a log watches,
// how many bytes the log then holds.
class RunConsole final : public KeylessConsole {
 public:
  RunConsole(bool with_screen, bool logged, unsigned break_at = 0)
      : with_screen_(with_screen), logged_(logged), break_at_(break_at) {
    platform::break_flag = 0;
  }
  platform::TextScreen model;
  std::string stream;
  std::string log;
  int status = -1;
  std::vector<std::size_t> looks;

  Sinks sinks() override { return {with_screen_ ? &model : nullptr, logged_ ? &log : nullptr}; }
  void stream_write(const std::uint8_t* bytes, std::size_t count) override {
    stream.append(reinterpret_cast<const char*>(bytes), count);
    if (!logged_) count_towards_break();
  }
  void output_done() override {
    if (logged_)
      looks.push_back(log.size());
    else if (with_screen_)
      looks.push_back(std::hash<std::string>{}(screen_text(model)));
    count_towards_break();
  }

 private:
  void count_towards_break() {
    if (break_at_ != 0 && --break_at_ == 0) platform::break_flag = 1;
  }
  bool with_screen_;
  bool logged_;
  unsigned break_at_;
};

// What came out: the byte log, then the stream, or every line the screen
// still holds (those that scrolled off included), each cell with its
// colours, with the cursor and the number of scrolls.
std::string shown(const RunConsole& c, bool with_screen) {
  if (!with_screen) return c.log + "|" + c.stream;
  const platform::TextScreen& m = c.model;
  std::string s = c.log + "|";
  for (std::uint64_t n = m.oldest_held(); n < m.scroll_count() + platform::TextScreen::lines; ++n)
    s += cells_text(m.numbered_line(n));
  return s + std::to_string(m.cursor_x) + "," + std::to_string(m.cursor_y) + "," + std::to_string(m.scroll_count()) +
         "," + std::to_string(m.oldest_held());
}

// Whether every screen `seen` shows is, in order, one that `one_by_one`
// shows: a view looking during a run sees only screens the statements one by
// one show (a run may tell of several line feeds at once, with their last
// screen).
bool looks_among(const std::vector<std::size_t>& seen, const std::vector<std::size_t>& one_by_one) {
  std::size_t i = 0;
  for (std::size_t k = 0; k < seen.size(); ++k) {
    if (k > 0 && seen[k] == seen[k - 1]) continue;
    while (i < one_by_one.size() && one_by_one[i] != seen[k]) ++i;
    if (i == one_by_one.size()) return false;
    ++i;
  }
  return true;
}

// Screen or stream, each with a byte log watching or none.
constexpr std::pair<bool, bool> modes[] = {{false, false}, {true, false}, {false, true}, {true, true}};

}  // namespace runs

// Every byte, cell, wrap and scroll as the statements one by one give them:
// runs that end before, at and after column 80, cross the bottom line many
// times, cross the stream buffer's end and span several blocks, and go round
// the screen's ring of held lines. Every line the screen still holds, those
// that scrolled off included, must be the same, every line feed must be told,
// and a view looking at any of them must see a screen the statements one by
// one show. Where a byte log watches, it must hold the same bytes, and every
// statement end must be told, none before its byte is logged.
TEST(WriteRun, SameOutputAsTheStatementsOneByOne) {
  struct Case {
    std::string before;  // written first, statement by statement
    char c;
    std::int32_t count;
  };
  const Case cases[] = {
      {"", '*', 0},
      {"", '*', 1},
      {"abc", '*', 77},
      {"abc", '*', 78},
      {"abc", ' ', 200},
      {std::string(79, '-'), '*', 1},
      {"\r\n\r\n", '*', 80 * 30 + 7},
      {std::string(65535, 'x'), '*', 2},
      {"x", '*', 65536},
      {"x", '*', 65535 * 3 + 11},
      {"", '\a', 5},                                      // a control byte takes the rule of its own every time
      {"\n\n\n\n\n", '*', 80 * 20},                       // whole lines down to the bottom one
      {std::string(24, '\n'), '*', 80 * 900},             // whole lines, all on the bottom one
      {std::string(24, '\n') + "ab", ' ', 80 * 900 + 5},  // never from its first column
      {"x", '*', 80 * 4096 + 79},
      {"x", '*', 80 * 4200 + 13},
  };
  for (const auto& [with_screen, logged] : runs::modes) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::to_string(k.before.size()) + " then " + std::to_string(k.count) +
                   (with_screen ? " on the screen" : " into the stream") + (logged ? ", logged" : ""));
      runs::RunConsole by_run(with_screen, logged), one_by_one(with_screen, logged);
      {
        intcon::Io a(by_run), b(one_by_one);
        for (char ch : k.before) {
          a.write_char(ch, 0);
          a.check_io();
          b.write_char(ch, 0);
          b.check_io();
        }
        a.write_char_statements(k.c, k.count);
        for (std::int32_t i = 0; i < k.count; ++i) {
          b.write_char(k.c, 0);
          b.check_io();
        }
        a.write_text("end", 0);
        a.end_output_line();
        a.check_io();
        b.write_text("end", 0);
        b.end_output_line();
        b.check_io();
      }
      EXPECT_EQ(runs::shown(by_run, with_screen), runs::shown(one_by_one, with_screen));
      EXPECT_EQ(by_run.looks.size(), one_by_one.looks.size());
      EXPECT_TRUE(runs::looks_among(by_run.looks, one_by_one.looks));
      if (logged && by_run.looks.size() == one_by_one.looks.size()) {
        // The log at each statement end told holds at least that statement's byte.
        std::size_t early = 0;
        for (std::size_t i = 0; i < by_run.looks.size(); ++i) early += by_run.looks[i] < one_by_one.looks[i] ? 1u : 0u;
        EXPECT_EQ(early, 0u);
      }
    }
  }
}

// A break key pending as the run starts stops it after its first statement,
// as it would stop the statements one by one; one that comes during the run
// is heeded within a block: "^C" and CR LF follow a whole number of the
// run's characters, and nothing more is written (nor logged).
TEST(WriteRun, BreakKeyStopsTheRunWithinABlock) {
  constexpr std::int32_t count = 1'000'000;
  for (const auto& [with_screen, logged] : runs::modes) {
    SCOPED_TRACE(std::string(with_screen ? "on the screen" : "into the stream") + (logged ? ", logged" : ""));
    {
      runs::RunConsole pc(with_screen, logged);
      intcon::Io io(pc);
      io.write_text("ab", 0);
      platform::break_flag = 1;
      EXPECT_EQ(exit_status([&] { io.write_char_statements('*', count); }), 255);
      if (with_screen)
        EXPECT_EQ(pc.model.text(0), "ab*^C");
      else
        EXPECT_EQ(pc.stream, "ab*^C\r\n");
      if (logged) {
        EXPECT_EQ(pc.log, "ab*^C\r\n");
      }
    }
    // Into the stream the break comes as the first full buffer goes out; on
    // the screen at the 100th line feed, 8000 characters in; where a log
    // watches, at the 1000th statement's end.
    const unsigned break_at = logged ? 1000 : with_screen ? 100 : 1;
    const std::size_t came_at = logged ? 1000 : with_screen ? 100 * 80 : 65536;
    runs::RunConsole pc(with_screen, logged, break_at);
    std::size_t written = 0;
    {
      intcon::Io io(pc);
      EXPECT_EQ(exit_status([&] { io.write_char_statements('*', count); }), 255);
    }
    if (with_screen) {
      const auto lines =
          static_cast<std::size_t>(pc.model.scroll_count()) + static_cast<std::size_t>(pc.model.cursor_y);
      const std::string last = pc.model.text(pc.model.cursor_y - 1);
      ASSERT_GE(last.size(), 2u);
      EXPECT_EQ(last.substr(last.size() - 2), "^C");
      written = (lines - 1) * 80 + last.size() - 2;
      EXPECT_EQ(pc.model.cursor_x, 0);
    } else {
      ASSERT_GE(pc.stream.size(), 4u);
      EXPECT_EQ(pc.stream.substr(pc.stream.size() - 4), "^C\r\n");
      written = pc.stream.size() - 4;
      EXPECT_EQ(pc.stream.find_first_not_of('*'), written);
    }
    if (logged) {
      EXPECT_EQ(pc.log, std::string(written, '*') + "^C\r\n");
    }
    EXPECT_GE(written, came_at);
    EXPECT_LE(written, came_at + intcon::Io::run_block);
  }
}

// ---- The byte stream as the writer hands it over ----

namespace pieces {

// A byte stream that notes every piece handed over, whether it was told to
// be ASCII, and asks for the next piece's length from `asks` (the whole
// buffer once they run out).
class PieceConsole final : public runs::KeylessConsole {
 public:
  struct Piece {
    std::string bytes;
    bool told_ascii;
  };
  std::vector<Piece> pieces;
  std::vector<std::size_t> asks;

  Sinks sinks() override { return {}; }
  void stream_write(const std::uint8_t* bytes, std::size_t count) override { note(bytes, count, false); }
  void stream_write_ascii(const std::uint8_t* bytes, std::size_t count) override { note(bytes, count, true); }
  std::size_t stream_piece(std::size_t capacity) override {
    if (asked_ == asks.size()) return capacity;
    return std::min(capacity, asks[asked_++]);
  }
  void output_done() override {}

 private:
  void note(const std::uint8_t* bytes, std::size_t count, bool ascii) {
    pieces.push_back({std::string(reinterpret_cast<const char*>(bytes), count), ascii});
  }
  std::size_t asked_ = 0;
};

}  // namespace pieces

// A piece is told to be ASCII only when every byte in it is below 128,
// whichever way a byte of 128 or above came in (told as ASCII, a console in
// a UTF-8 locale would write it raw instead of as its character); the next
// piece is told again by its own bytes.
TEST(StreamPieces, ToldAsciiOnlyWhenEveryByteIsBelow128) {
  struct Case {
    const char* what;
    std::function<void(intcon::Io&)> write;
    bool ascii;
  };
  const Case cases[] = {
      {"text, numbers, fields and runs",
       [](intcon::Io& io) {
         io.write_text("ab", 4);
         io.write_number(-12345, 8);
         io.write_char('|', 2);
         io.write_char_statements('*', 70000);
         io.end_output_line();
       },
       true},
      {"a character", [](intcon::Io& io) { io.write_char('\xBE', 0); }, false},
      {"a character in a field", [](intcon::Io& io) { io.write_char('\xBE', 3); }, false},
      {"a text", [](intcon::Io& io) { io.write_text("a\xBE", 0); }, false},
      {"a text in a field", [](intcon::Io& io) { io.write_text("\xBE", 5); }, false},
      {"a run", [](intcon::Io& io) { io.write_char_statements('\xBE', 3); }, false},
      {"a run of many blocks", [](intcon::Io& io) { io.write_char_statements('\xBE', 200000); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pieces::PieceConsole pc;
    {
      intcon::Io io(pc);
      c.write(io);
      io.check_io();
      io.wait_key();  // hands over what is gathered
      io.write_text("after", 0);
      io.check_io();
    }  // and the rest at the end
    ASSERT_GE(pc.pieces.size(), 2u);
    EXPECT_EQ(pc.pieces.back().bytes, "after");
    EXPECT_TRUE(pc.pieces.back().told_ascii);
    for (std::size_t i = 0; i + 1 < pc.pieces.size(); ++i) {
      const std::string& bytes = pc.pieces[i].bytes;
      const bool ascii =
          std::all_of(bytes.begin(), bytes.end(), [](char b) { return static_cast<unsigned char>(b) < 0x80; });
      if (pc.pieces[i].told_ascii) {
        EXPECT_TRUE(ascii) << "piece " << i;
      }
      EXPECT_EQ(pc.pieces[i].told_ascii, c.ascii) << "piece " << i;
    }
  }
}

// Every piece is as long as the console last asked (the first the whole
// buffer), whatever crosses its end: a run, a text, a field, or characters
// one statement each (the writer's plain path), and the bytes are those
// written, in order.
TEST(StreamPieces, AsLongAsTheConsoleAsks) {
  pieces::PieceConsole pc;
  pc.asks = {65506, 1, 100, 65536, 7, 3};
  std::string expected;
  {
    intcon::Io io(pc);
    for (int row = 0; row < 200; ++row) {
      if (row % 2 == 0) {
        io.write_char_statements('*', 3001);
      } else {
        for (int i = 0; i < 3001; ++i) {
          io.write_char('*', 0);
          io.check_io();
        }
      }
      io.write_text("text", 9);
      io.write_number(row, 4);
      io.end_output_line();
      io.check_io();
      const std::string number = std::to_string(row);
      expected += std::string(3001, '*') + "     text" + std::string(4 - number.size(), ' ') + number + "\r\n";
    }
  }
  std::string got;
  for (const auto& piece : pc.pieces) got += piece.bytes;
  EXPECT_EQ(got, expected);
  const std::vector<std::size_t> lengths = {65536, 65506, 1, 100, 65536, 7, 3};
  ASSERT_GT(pc.pieces.size(), lengths.size());
  for (std::size_t i = 0; i < lengths.size(); ++i) EXPECT_EQ(pc.pieces[i].bytes.size(), lengths[i]) << "piece " << i;
  for (std::size_t i = lengths.size(); i + 1 < pc.pieces.size(); ++i) EXPECT_EQ(pc.pieces[i].bytes.size(), 65536u);
}

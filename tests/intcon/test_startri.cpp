// startri run in-process on the scripted console: the rows drawn for a height,
// how wide rows wrap on the 80-column screen, the ways a height is refused and
// asked for again, the final line and the break key.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "intcon/programs.hpp"
#include "platform/core/key.hpp"
#include "platform/core/scripted.hpp"
#include "tests/intcon/support.hpp"

namespace {

using platform::ScriptedPcConsole;

constexpr std::string_view prompt = "Podaj wysokosc trojkata: ";
constexpr std::string_view message = "Zly format danych";

int run(ScriptedPcConsole& console) { return platform::run_scripted<platform::PcConsole>(intcon::startri, console); }

std::string row(int blanks, int stars) {
  return std::string(static_cast<std::size_t>(blanks), ' ') + std::string(static_cast<std::size_t>(stars), '*');
}

using intcon_test::screen_lines;
using intcon_test::stream_both_ways;

// Keys typed (the height's line, any keys for the waits, then the final line)
// and the whole byte stream the run must write, ending with status 0 and
// every key used; on both write paths.
struct Case {
  const char* typed;
  std::string expected;
};

template <std::size_t N>
void expect_transcripts(const Case (&cases)[N]) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    stream_both_ways(intcon::startri, c.typed, [&c](const ScriptedPcConsole& console, int status) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(console.stream, c.expected);
      EXPECT_EQ(console.keys_left(), 0u);
    });
  }
}

// ---- Heights and rows ----

TEST(StartriDrawing, TranscriptsForHeights) {
  const std::string p(prompt);
  // clang-format off
  const Case cases[] = {
      {"1\r\r", p + "1\r\n" "*\r\n" "\r\n"},
      {"3\rdone\r", p + "3\r\n" "  *\r\n" " ***\r\n" "*****\r\n" "done\r\n"},
      {"0\r\r", p + "0\r\n" "\r\n"},
      {"-3\r\r", p + "-3\r\n" "\r\n"},
      {"-32768\r\r", p + "-32768\r\n" "\r\n"},
      // The rest of the height's line goes, whatever it holds.
      {"2 abc 1,2\rx\r", p + "2 abc 1,2\r\n" " *\r\n" "***\r\n" "x\r\n"},
      {"$2\r\r", p + "$2\r\n" " *\r\n" "***\r\n" "\r\n"},
      // An empty line is passed over without a message.
      {"\r\r2\r\r", p + "\r\n" "\r\n" "2\r\n" " *\r\n" "***\r\n" "\r\n"},
  };
  // clang-format on
  expect_transcripts(cases);
}

TEST(StartriDrawing, EveryRowIsCentredOnTheHeightsColumn) {
  for (int height : {5, 17, 64}) {
    SCOPED_TRACE(height);
    std::string expected = std::string(prompt) + std::to_string(height) + "\r\n";
    for (int w = 1; w <= height; ++w) expected += row(height - w, 2 * w - 1) + "\r\n";
    expected += "\r\n";
    stream_both_ways(intcon::startri, std::to_string(height) + "\r\r",
                     [&expected](const ScriptedPcConsole& console, int status) {
                       EXPECT_EQ(status, 0);
                       EXPECT_EQ(console.stream, expected);
                     });
  }
}

// The screen as the final wait finds it; rows longer than 80 characters wrap.
TEST(StartriDrawing, RowsOnTheScreenAroundTheWidth) {
  struct Line {
    std::size_t y;
    std::string text;
  };
  struct ScreenCase {
    const char* what;
    int height;
    std::vector<Line> lines;  // the cursor waits on the blank bottom line
  };
  const ScreenCase cases[] = {
      {"height 40: every row fits",
       40,
       {{23, row(0, 79)}, {22, row(1, 77)}, {0, row(23, 33)}}},  // the prompt and rows 1 to 16 have scrolled off
      {"height 41: row 40 fills a line, row 41 spills one star",
       41,
       {{23, "*"},
        {22, row(0, 80)},
        {21, ""},
        {20, row(1, 79)},
        {19, row(2, 77)},
        {0, row(21, 39)}}},  // rows 1 to 19 have scrolled off
  };
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPcConsole console;
    console.type(std::to_string(c.height) + "\r");
    std::vector<std::string> at_final;
    console.on_key_read = [&at_final](ScriptedPcConsole& pc) {
      if (pc.bytes.find("\r\n", prompt.size()) != std::string::npos) at_final = screen_lines(pc);
    };
    EXPECT_EQ(run(console), 0);
    ASSERT_EQ(at_final.size(), 25u);
    EXPECT_EQ(at_final[24], "");
    for (const Line& l : c.lines) EXPECT_EQ(at_final[l.y], l.text) << "line " << l.y;
    EXPECT_EQ(console.model.cursor_x, 0);
    EXPECT_EQ(console.model.cursor_y, 24);
    const std::string typed = std::to_string(c.height) + "\r";
    intcon_test::expect_same_screens_without_log(intcon::startri, [&typed](ScriptedPcConsole& pc) { pc.type(typed); });
  }
}

// ---- Refused heights ----

TEST(StartriRefusal, MalformedOrOutOfRangeHeightIsAskedForAgain) {
  const std::string p(prompt);
  const std::string m = std::string(message) + "\r\n";
  // clang-format off
  const Case cases[] = {
      // Refused, a key, then a new line at the prompt of a cleared screen.
      {"abc\rk2\r\r", p + "abc\r\n" + m + p + "2\r\n" " *\r\n" "***\r\n" "\r\n"},
      {"40000\rk1\r\r", p + "40000\r\n" + m + p + "1\r\n" "*\r\n" "\r\n"},
      {"-32769\rk1\r\r", p + "-32769\r\n" + m + p + "1\r\n" "*\r\n" "\r\n"},
      {"65541\rk1\r\r", p + "65541\r\n" + m + p + "1\r\n" "*\r\n" "\r\n"},
      {"$FFFF\rk1\r\r", p + "$FFFF\r\n" + m + p + "1\r\n" "*\r\n" "\r\n"},
      // The rest of the refused line is read next, without new typing, so
      // row 1 follows the prompt on its own line.
      {"abc 2\rk\r", p + "abc 2\r\n" + m + p + " *\r\n" "***\r\n" "\r\n"},
      {"40000 2\rk\r", p + "40000 2\r\n" + m + p + " *\r\n" "***\r\n" "\r\n"},
      // Two malformed tokens: the second message follows the prompt at once.
      {"abc 1.5\rkk1\r\r", p + "abc 1.5\r\n" + m + p + m + p + "1\r\n" "*\r\n" "\r\n"},
  };
  // clang-format on
  expect_transcripts(cases);
}

TEST(StartriRefusal, MessageStandsBelowTheInputThenTheScreenIsCleared) {
  ScriptedPcConsole console;
  console.type("abc def\r").type("k").type("k").type("3\r\r");
  std::vector<std::vector<std::string>> at_waits;  // the screen at each message's key wait
  std::vector<std::pair<int, int>> cursors;
  console.on_key_read = [&](ScriptedPcConsole& c) {
    if (c.bytes.size() >= message.size() + 2 &&
        c.bytes.compare(c.bytes.size() - message.size() - 2, message.size(), message) == 0) {
      at_waits.push_back(screen_lines(c));
      cursors.emplace_back(c.model.cursor_x, c.model.cursor_y);
    }
  };
  EXPECT_EQ(run(console), 0);
  ASSERT_EQ(at_waits.size(), 2u);
  EXPECT_EQ(at_waits[0][0], std::string(prompt) + "abc def");
  EXPECT_EQ(at_waits[0][1], message);
  EXPECT_EQ(cursors[0], std::make_pair(0, 2));
  // Cleared, and no echo in between: the message follows the prompt.
  EXPECT_EQ(at_waits[1][0], std::string(prompt) + std::string(message));
  EXPECT_EQ(at_waits[1][1], "");
  EXPECT_EQ(cursors[1], std::make_pair(0, 1));
  // The last attempt's screen: prompt and height, the rows, the final line.
  EXPECT_EQ(console.model.text(0), std::string(prompt) + "3");
  EXPECT_EQ(console.model.text(1), "  *");
  EXPECT_EQ(console.model.text(3), "*****");
  EXPECT_EQ(console.model.cursor_y, 5);
  intcon_test::expect_same_screens_without_log(
      intcon::startri, [](ScriptedPcConsole& c) { c.type("abc def\r").type("k").type("k").type("3\r\r"); });
}

TEST(StartriRefusal, KeyWithoutCharacterCodeAtTheMessagesWait) {
  const std::string p(prompt);
  const std::string m = std::string(message) + "\r\n";
  {
    SCOPED_TRACE("the next attempt takes a malformed token from the same line");
    // The second message's wait returns at once with the pending code, so the
    // Enter after the key is the final line, not a key at that wait.
    auto script = [](ScriptedPcConsole& console) {
      console.type("abc def 1\r").press(platform::two_code_key(platform::scan::f1)).type("\r");
    };
    stream_both_ways(intcon::startri, script, [&](const ScriptedPcConsole& console, int status) {
      EXPECT_EQ(status, 0);
      // clang-format off
      EXPECT_EQ(console.stream, p + "abc def 1\r\n" + m + p + m + p + "*\r\n" "\r\n");
      // clang-format on
    });
  }
  {
    SCOPED_TRACE("a line typed in between clears the pending code");
    auto script = [](ScriptedPcConsole& console) {
      console.type("abc\r").press(platform::two_code_key(platform::scan::f1));
      console.type("x 1\r").type("k").type("\r");
    };
    stream_both_ways(intcon::startri, script, [&](const ScriptedPcConsole& console, int status) {
      EXPECT_EQ(status, 0);
      // clang-format off
      EXPECT_EQ(console.stream, p + "abc\r\n" + m + p + "x 1\r\n" + m + p + "*\r\n" "\r\n");
      // clang-format on
      EXPECT_EQ(console.keys_left(), 0u);
    });
  }
}

// ---- The end ----

TEST(StartriEnd, KeyboardInputEndingAtTheFinalWaitEndsNormally) {
  stream_both_ways(intcon::startri, "2\r", [](const ScriptedPcConsole& console, int status) {
    EXPECT_EQ(status, 0);
    // clang-format off
    EXPECT_EQ(console.stream, std::string(prompt) + "2\r\n" " *\r\n" "***\r\n");
    // clang-format on
  });
}

TEST(StartriEnd, BreakDuringTheDrawingStopsAfterTheNextCharacter) {
  ScriptedPcConsole console(ScriptedPcConsole::Output::stream);
  console.type("300\r\r");
  console.break_after_bytes(1000);
  EXPECT_EQ(run(console), 255);
  // Each character is a statement of its own: the break is heeded right
  // after the byte that reached the count.
  EXPECT_EQ(console.stream.size(), 1000u + 4u);
  EXPECT_EQ(console.stream.substr(1000), "^C\r\n");
}

}  // namespace

namespace {

// The rows go out as runs of statements where no byte log watches: the same
// bytes, cells, wraps and scrolls as where one does.
TEST(StartriDrawing, ShippedPathDrawsTheSame) {
  for (const char* typed : {"0\r\r", "1\r\r", "5\rok\r", "40\r\r", "41\r\r", "200\r\r", "x 3\r\r\r", "600\r\r"}) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(intcon_test::shipped_path_difference(intcon::startri, typed), "");
  }
}

}  // namespace

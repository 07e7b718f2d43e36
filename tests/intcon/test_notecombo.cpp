// notecombo run in-process on the scripted console: which mixes are listed and
// in what order, the table's column plan, the pause rhythm with its key waits,
// and the ways the input statement can end the program.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "intcon/programs.hpp"
#include "platform/core/key.hpp"
#include "platform/core/scripted.hpp"
#include "tests/intcon/support.hpp"
#include "tests/intcon/transcripts.hpp"

namespace {

using intcon_test::Log;
using intcon_test::stream_both_ways;
using platform::ScriptedPcConsole;

constexpr std::string_view prompt = "Podaj liczby banknotow 50, 20, 10 oraz kwote: ";
constexpr std::string_view separator = "---|----|----|----";

int run(ScriptedPcConsole& console) { return platform::run_scripted<platform::PcConsole>(intcon::notecombo, console); }

struct Mix {
  int m50, m20, m10;
  bool operator==(const Mix&) const = default;
};

void PrintTo(const Mix& m, std::ostream* os) { *os << '(' << m.m50 << ", " << m.m20 << ", " << m.m10 << ')'; }

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string_view::npos; start = end + 2)
    lines.emplace_back(text.substr(start, end - start));
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

// The mixes of a byte transcript: the rows after the header, each under a
// separator, each carrying the amount in its last field.
std::vector<Mix> listed_mixes(const std::string& stream, int kwota) {
  const std::vector<std::string> lines = split_lines(stream);
  std::size_t i = 0;
  while (i < lines.size() && lines[i].rfind("50 |", 0) != 0) ++i;
  EXPECT_LT(i, lines.size()) << "no header line in:\n" << stream;
  std::vector<Mix> mixes;
  for (++i; i < lines.size(); i += 2) {
    EXPECT_EQ(lines[i], separator);
    if (i + 1 >= lines.size()) {
      ADD_FAILURE() << "separator without a row";
      break;
    }
    Mix m{};
    int amount = 0;
    char tail = 0;
    EXPECT_EQ(std::sscanf(lines[i + 1].c_str(), "%d |%d |%d |%d%c", &m.m50, &m.m20, &m.m10, &amount, &tail), 4)
        << lines[i + 1];
    EXPECT_EQ(amount, kwota);
    mixes.push_back(m);
  }
  return mixes;
}

// The obvious search the listing must agree with, row for row.
std::vector<Mix> triple_loop(int ile50, int ile20, int ile10, int kwota) {
  std::vector<Mix> mixes;
  for (int m50 = 0; m50 <= ile50; ++m50)
    for (int m20 = 0; m20 <= ile20; ++m20)
      for (int m10 = 0; m10 <= ile10; ++m10)
        if (50 * m50 + 20 * m20 + 10 * m10 == kwota) mixes.push_back({m50, m20, m10});
  return mixes;
}

// Typed input for a listing of exactly `n` mixes: no 50-notes, and each m20
// from 0 to n - 1 completed by the 10-notes.
std::string input_for_mixes(int n) {
  return "0 " + std::to_string(n - 1) + ' ' + std::to_string(2 * (n - 1)) + ' ' + std::to_string(20 * (n - 1)) + '\r';
}

std::size_t count_of(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// What the user sees at each key read once the listing has begun.
struct Wait {
  std::size_t mixes_listed;
  std::vector<std::string> lines;
  int cursor_x, cursor_y;
};

void record_waits(ScriptedPcConsole& console, std::vector<Wait>& waits) {
  console.on_key_read = [&waits](ScriptedPcConsole& c) {
    if (c.bytes.find("50 |") == std::string::npos) return;  // still typing the numbers
    waits.push_back({count_of(c.bytes, separator), intcon_test::screen_lines(c), c.model.cursor_x, c.model.cursor_y});
  };
}

// ---- Which mixes, in which order ----

struct ListingCase {
  const char* typed;
  int kwota;
  std::vector<Mix> mixes;
};

TEST(NotecomboListing, MixesForCountsAndAmounts) {
  const std::vector<Mix> ten = {{0, 0, 10}, {0, 1, 8}, {0, 2, 6}, {0, 3, 4}, {0, 4, 2},
                                {0, 5, 0},  {1, 0, 5}, {1, 1, 3}, {1, 2, 1}, {2, 0, 0}};
  const ListingCase cases[] = {
      {"2 5 10 100\r", 100, ten},
      {"2\r5\r10\r100\r", 100, ten},  // one number a line
      {"2 5\r\r10 100\r", 100, ten},  // two and two, an empty line between
      {"002 +5 $A 100\r", 100, ten},  // any well-formed token
      {"3 3 3 0\r", 0, {{0, 0, 0}}},  // the empty mix makes 0
      {"0 0 0 0\r", 0, {{0, 0, 0}}},
      {"-1 5 5 0\r", 0, {}},  // any negative count: no mix at all
      {"5 -1 5 0\r", 0, {}},
      {"5 5 -1 0\r", 0, {}},
      {"2 5 10 105\r", 105, {}},  // not a multiple of 10
      {"2 5 10 -10\r", -10, {}},
      {"2 5 10 310\r", 310, {}},            // more than all the notes together
      {"2 5 10 300\r", 300, {{2, 5, 10}}},  // exactly all of them
      {"0 0 7 70\r", 70, {{0, 0, 7}}},
      {"0 3 0 60\r", 60, {{0, 3, 0}}},
      {"1 1 1 50 abc 7\r", 50, {{1, 0, 0}}},  // extra tokens discarded, malformed or not
      {"1 1 1 50 1,2\r", 50, {{1, 0, 0}}},
      {"32767 32767 32767 30\r", 30, {{0, 0, 3}, {0, 1, 1}}},
      {"32767 32767 32767 32767\r", 32767, {}},  // all loops at their widest, nothing to list
      {"-32768 0 0 0\r", 0, {}},
      {"0 0 0 -32768\r", -32768, {}},
  };
  for (const ListingCase& c : cases) {
    SCOPED_TRACE(c.typed);
    stream_both_ways(intcon::notecombo, c.typed, [&c](const ScriptedPcConsole& console, int status) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(listed_mixes(console.stream, c.kwota), c.mixes);
    });
  }
}

TEST(NotecomboListing, MatchesTripleLoopOnSmallInputs) {
  const int counts[] = {-1, 0, 1, 2, 3, 6};
  const int amounts[] = {-50, 0, 10, 20, 30, 40, 50, 60, 70, 90, 100, 110, 150, 170, 200, 230, 250, 300, 360, 125};
  for (int ile50 : counts)
    for (int ile20 : counts)
      for (int ile10 : counts)
        for (int kwota : amounts) {
          const std::string typed = std::to_string(ile50) + ' ' + std::to_string(ile20) + ' ' + std::to_string(ile10) +
                                    ' ' + std::to_string(kwota) + '\r';
          SCOPED_TRACE(typed);
          stream_both_ways(intcon::notecombo, typed, [&](const ScriptedPcConsole& console, int status) {
            ASSERT_EQ(status, 0);
            ASSERT_EQ(listed_mixes(console.stream, kwota), triple_loop(ile50, ile20, ile10, kwota));
          });
          if (HasFatalFailure()) return;
        }
}

// ---- The table's lines ----

TEST(NotecomboTable, TranscriptOfTenMixes) {
  stream_both_ways(intcon::notecombo, "2 5 10 100\r", [](const ScriptedPcConsole& console, int status) {
    EXPECT_EQ(status, 0);
    EXPECT_EQ(console.stream, intcon_test::ten_mixes_transcript);
    // One wait, the final one, found the keyboard's input ended.
    EXPECT_EQ(console.key_reads, 11 + 1);
  });
}

TEST(NotecomboTable, NumbersLongerThanTheirFieldsPushTheBars) {
  struct Case {
    const char* typed;
    const char* header;
    const char* first_row;  // nullptr: no mix
  };
  const Case cases[] = {
      {"0 0 0 0\r", "50 | 20 | 10 |   0", " 0 |  0 |  0 |   0"},
      {"150 0 0 5000\r", "50 | 20 | 10 |5000", "100 |  0 |  0 |5000"},
      {"0 1000 0 20000\r", "50 | 20 | 10 |20000", " 0 |1000 |  0 |20000"},
      {"0 0 1000 10000\r", "50 | 20 | 10 |10000", " 0 |  0 |1000 |10000"},
      {"1 1 1 -999\r", "50 | 20 | 10 |-999", nullptr},
      {"1 1 1 -1000\r", "50 | 20 | 10 |-1000", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    stream_both_ways(intcon::notecombo, c.typed, [&c](const ScriptedPcConsole& console, int status) {
      EXPECT_EQ(status, 0);
      const std::vector<std::string> lines = split_lines(console.stream);
      ASSERT_GE(lines.size(), 3u);
      EXPECT_EQ(lines[2], c.header);
      if (c.first_row == nullptr) {
        EXPECT_EQ(lines.size(), 3u);
      } else {
        ASSERT_GE(lines.size(), 5u);
        EXPECT_EQ(lines[3], separator);
        EXPECT_EQ(lines[4], c.first_row);
      }
    });
  }
}

// ---- Pauses ----

TEST(NotecomboPauses, FirstWaitComesWhenTheScreenHasFilled) {
  ScriptedPcConsole console;  // screen model
  console.type(input_for_mixes(12)).type("xy");
  std::vector<Wait> waits;
  record_waits(console, waits);
  EXPECT_EQ(run(console), 0);

  ASSERT_EQ(waits.size(), 2u);
  const Wait& first = waits[0];
  EXPECT_EQ(first.mixes_listed, 11u);
  // The prompt has scrolled off; the input line is on top.
  EXPECT_EQ(first.lines[0], "0 11 22 220");
  EXPECT_EQ(first.lines[1], "50 | 20 | 10 | 220");
  for (int k = 0; k < 11; ++k) {
    EXPECT_EQ(first.lines[static_cast<std::size_t>(2 + 2 * k)], separator);
    char row[32];
    std::snprintf(row, sizeof row, " 0 |%3d |%3d | 220", k, 22 - 2 * k);
    EXPECT_EQ(first.lines[static_cast<std::size_t>(3 + 2 * k)], row);
  }
  EXPECT_EQ(first.lines[24], "");
  EXPECT_EQ(first.cursor_x, 0);
  EXPECT_EQ(first.cursor_y, 24);

  EXPECT_EQ(waits[1].mixes_listed, 12u);  // the final wait
  EXPECT_EQ(console.keys_left(), 0u);
  intcon_test::expect_same_screens_without_log(intcon::notecombo,
                                               [](ScriptedPcConsole& c) { c.type(input_for_mixes(12)).type("xy"); });
}

TEST(NotecomboPauses, WaitsAfterEvery12MixesFromThe11th) {
  ScriptedPcConsole console;
  console.type(input_for_mixes(36)).type("abcd");
  std::vector<Wait> waits;
  record_waits(console, waits);
  EXPECT_EQ(run(console), 0);

  ASSERT_EQ(waits.size(), 4u);
  EXPECT_EQ(waits[0].mixes_listed, 11u);
  EXPECT_EQ(waits[1].mixes_listed, 23u);
  EXPECT_EQ(waits[2].mixes_listed, 35u);
  EXPECT_EQ(waits[3].mixes_listed, 36u);
  // At the second wait the 24 lines above the cursor hold mixes 12 to 23.
  const Wait& second = waits[1];
  EXPECT_EQ(second.lines[0], separator);
  EXPECT_EQ(second.lines[1], " 0 | 11 | 48 | 700");
  EXPECT_EQ(second.lines[23], " 0 | 22 | 26 | 700");
  EXPECT_EQ(second.lines[24], "");
  EXPECT_EQ(second.cursor_y, 24);
  EXPECT_EQ(console.keys_left(), 0u);
  intcon_test::expect_same_screens_without_log(intcon::notecombo,
                                               [](ScriptedPcConsole& c) { c.type(input_for_mixes(36)).type("abcd"); });
}

TEST(NotecomboPauses, KeysTypedAheadAreTakenOnePerWait) {
  // 11 mixes: the wait after the last mix, then the final wait; two keys end
  // the program and the third stays unread.
  stream_both_ways(intcon::notecombo, input_for_mixes(11) + "abc", [](const ScriptedPcConsole& console, int status) {
    EXPECT_EQ(status, 0);
    EXPECT_EQ(console.keys_left(), 1u);
  });
}

TEST(NotecomboPauses, KeyWithoutCharacterCodeSatisfiesTwoWaits) {
  struct Case {
    const char* what;
    int mixes;
    std::vector<std::size_t> waits_that_read;  // mixes listed at each key read of a wait
  };
  const Case cases[] = {
      // Pressed at the first pause: the pause after the 23rd mix returns at
      // once, and the final wait takes the next key.
      {"during the listing", 24, {11, 24}},
      // Pressed at the last pause: the final wait passes at once.
      {"at the last pause", 11, {11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::size_t> reads;
    auto script = [&](ScriptedPcConsole& console) {
      console.type(input_for_mixes(c.mixes)).press(platform::two_code_key(platform::scan::down));
      console.type("z");
      reads.clear();
      // What the stream holds when the key is read: all that was written.
      console.on_key_read = [&reads](ScriptedPcConsole& con) {
        if (con.stream.find("50 |") != std::string::npos) reads.push_back(count_of(con.stream, separator));
      };
    };
    stream_both_ways(intcon::notecombo, script, [&](const ScriptedPcConsole& console, int status) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(reads, c.waits_that_read);
      EXPECT_EQ(count_of(console.stream, separator), static_cast<std::size_t>(c.mixes));
    });
  }
}

// ---- The input statement ----

TEST(NotecomboInput, MalformedOrOutOfRangeNumberEndsWithRuntimeError) {
  const char* const cases[] = {
      "2 x 10 100\r",  "1,2,3,100\r",   "2 5 10 1.5\r",   "+ 5 10 100\r",  "2 5 10 0x10\r",
      "x\r",  // the reads after the bad one do not wait for more lines
      "40000 0 0 0\r", "0 0 0 32768\r", "0 -32769 0 0\r", "65536 0 0 0\r", "0 0 $10000 0\r", "40000\r",
  };
  for (const char* typed : cases) {
    SCOPED_TRACE(typed);
    const std::string head =
        std::string(prompt) + "\r\n" + std::string(typed, std::string_view(typed).size() - 1) + "\r\n";
    stream_both_ways(
        intcon::notecombo, std::string(typed) + "k", [&head](const ScriptedPcConsole& console, int status) {
          EXPECT_EQ(status, 106);
          ASSERT_EQ(console.stream.substr(0, head.size()), head);
          // The input statement's check_io stands on line 83 of notecombo.cpp: the
          // message names it, so moving it changes what users see.
          EXPECT_EQ(console.stream.substr(head.size()), "Runtime error 106 at notecombo:83.\r\n");  // nothing after it
          EXPECT_EQ(console.keys_left(), 1u);                                                       // no wait either
        });
  }
}

TEST(NotecomboInput, RuntimeErrorStandsBelowTheEchoedInput) {
  for (const Log log : intcon_test::both_logs) {
    SCOPED_TRACE(intcon_test::log_name(log));
    ScriptedPcConsole console(ScriptedPcConsole::Output::screen, log);
    console.type("2 5 abc 100\r");
    EXPECT_EQ(run(console), 106);
    EXPECT_EQ(console.model.text(0), std::string(prompt.substr(0, prompt.size() - 1)));
    EXPECT_EQ(console.model.text(1), "2 5 abc 100");
    EXPECT_EQ(console.model.text(2).rfind("Runtime error 106 at notecombo:", 0), 0u);
    EXPECT_EQ(console.model.text(3), "");
    EXPECT_EQ(console.model.cursor_y, 3);
  }
}

// The same statement fails at the same place whether the token is malformed
// or merely too big for its variable.
TEST(NotecomboInput, RefusedValueNamesTheInputStatement) {
  auto message_for = [](const char* typed, Log log) {
    ScriptedPcConsole console(ScriptedPcConsole::Output::stream, log);
    console.type(typed);
    run(console);
    return split_lines(console.stream).back();
  };
  for (const Log log : intcon_test::both_logs)
    EXPECT_EQ(message_for("1 2 3 40000\r", log), message_for("1 2 3 abc\r", log)) << intcon_test::log_name(log);
}

// ---- The break key ----

TEST(NotecomboBreak, BreakDuringTheListingEndsAfterTheLineBeingWritten) {
  ScriptedPcConsole console(ScriptedPcConsole::Output::stream);
  console.type(input_for_mixes(300)).type("abcdefghijklmnopqrstuvwxyz");
  console.break_after_bytes(500);
  EXPECT_EQ(run(console), 255);
  const std::string& out = console.stream;
  ASSERT_GE(out.size(), 6u);
  EXPECT_EQ(out.substr(out.size() - 4), "^C\r\n");
  EXPECT_EQ(out.substr(out.size() - 6, 2), "\r\n");  // a whole line before the "^C"
  EXPECT_LT(out.size(), 600u);
}

}  // namespace

namespace {

// Fields go out copied and blanks as runs where no byte log watches: the
// same bytes and screen as where one does.
TEST(NotecomboTable, ShippedPathListsTheSame) {
  for (const std::string& typed :
       {input_for_mixes(10), input_for_mixes(300) + "abcdefghijklmnopqrstuvwxyz", std::string("32767 32767 32767 -5\r"),
        std::string("1 2 x 4\r"), std::string("100000 200000 300000 99999\r")}) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(intcon_test::shipped_path_difference(intcon::notecombo, typed), "");
  }
}

}  // namespace

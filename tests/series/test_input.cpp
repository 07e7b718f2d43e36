// The series programs' standard input: carriage returns removed, byte 26 and
// the end of the source ending it for good, push-back, and the line discard,
// on a terminal (whole lines) and on a pipe (pieces of any size).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/scripted.hpp"
#include "series/input.hpp"
#include "tests/series/support.hpp"

namespace {

using series_test::Source;

// Chunks of 1 and 3 bytes put every boundary (a CR before its LF, a byte 26)
// at the edge of a refill.
const Source sources[] = {{"terminal", true, 4096}, {"pipe", false, 4096}, {"pipe_1", false, 1}, {"pipe_3", false, 3}};

std::vector<int> all_chars(series::StdinReader& reader) {
  std::vector<int> got;
  for (int c = reader.get(); c >= 0; c = reader.get()) got.push_back(c);
  return got;
}

std::vector<int> chars(std::string_view s) {
  std::vector<int> v;
  for (char c : s) v.push_back(static_cast<unsigned char>(c));
  return v;
}

TEST(StdinReader, InputModel) {
  struct Case {
    std::string raw;
    std::string seen;
  };
  // clang-format off
  const Case cases[] = {
      {"0.5\r\n1\r\n", "0.5\n1\n"},
      {"a\r\r\nb", "a\nb"},
      {"0.\r5\n", "0.5\n"},                       // a CR is removed, not a separator
      {"12\x1a" "34\n", "12"},                    // nothing after a byte 26 is read
      {"\x1a", ""},
      {std::string("\0\xff\x80 x", 5), std::string("\0\xff\x80 x", 5)},  // binary bytes are characters
      {"", ""},
  };
  // clang-format on
  for (const Source& src : sources) {
    for (const Case& c : cases) {
      platform::ScriptedStdConsole console(c.raw, src.terminal, src.chunk);
      series::StdinReader reader(console);
      EXPECT_EQ(all_chars(reader), chars(c.seen)) << src.name << " raw=" << testing::PrintToString(c.raw);
      EXPECT_TRUE(reader.ended());
    }
  }
}

TEST(StdinReader, EndedStateIsStickyAndReadsNoMore) {
  for (const Source& src : sources) {
    // clang-format off
    platform::ScriptedStdConsole console("ab\x1a" "cd\n", src.terminal, src.chunk);
    // clang-format on
    series::StdinReader reader(console);
    EXPECT_EQ(reader.get(), 'a');
    EXPECT_FALSE(reader.ended());
    EXPECT_EQ(reader.get(), 'b');
    EXPECT_EQ(reader.get(), -1);
    EXPECT_TRUE(reader.ended());
    const std::string before = console.transcript;
    reader.unget();  // the end cannot be handed back
    reader.discard_line();
    EXPECT_EQ(reader.get(), -1);
    EXPECT_EQ(reader.get(), -1);
    EXPECT_EQ(console.transcript, before) << src.name << ": asked for input after the end";
  }
}

TEST(StdinReader, UngetHandsBackTheLastCharacter) {
  platform::ScriptedStdConsole console("xy", false, 1);
  series::StdinReader reader(console);
  reader.unget();  // nothing got yet: nothing to hand back
  EXPECT_EQ(reader.get(), 'x');
  reader.unget();
  EXPECT_EQ(reader.get(), 'x');
  EXPECT_EQ(reader.get(), 'y');
  reader.unget();
  EXPECT_EQ(reader.get(), 'y');
  EXPECT_EQ(reader.get(), -1);
}

TEST(StdinReader, DiscardDropsTheRestOfTheLine) {
  struct Case {
    const char* name;
    std::string input;
    int gets;    // characters got before the discard
    bool unget;  // the last of them handed back
    int next;    // the character got after the discard, -1 for the end
  };
  // clang-format off
  const Case cases[] = {
      {"rest of the line", "abc\ndef\n", 1, false, 'd'},
      {"handed-back character too", "abc\ndef\n", 1, true, 'd'},
      {"handed-back line end alone", "a\nd\n", 2, true, 'd'},
      {"at the start nothing", "abc\ndef\n", 0, false, 'a'},
      {"right after a line end nothing", "a\nd\n", 2, false, 'd'},
      {"empty line", "\n\nz", 1, true, '\n'},
      {"last line without line end", "abc", 1, false, -1},
      {"CR LF line", "ab\r\ncd", 1, false, 'c'},
      {"byte 26 inside the line", "ab\x1a" "c\nd", 1, false, -1},
  };
  // clang-format on
  for (const Source& src : sources) {
    for (const Case& c : cases) {
      platform::ScriptedStdConsole console(c.input, src.terminal, src.chunk);
      series::StdinReader reader(console);
      for (int i = 0; i < c.gets; ++i) reader.get();
      if (c.unget) reader.unget();
      reader.discard_line();
      EXPECT_EQ(reader.get(), c.next) << src.name << ": " << c.name;
    }
  }
}

TEST(StdinReader, LongLinesPassThroughTheFixedBuffer) {
  // Several buffers' worth in one line, in pieces that do not divide it.
  const std::string line(3 * 4096 + 17, 'x');
  for (const Source& src : {Source{"pipe_1000", false, 1000}, Source{"terminal", true, 4096}}) {
    platform::ScriptedStdConsole console(line + "\n" + line + "y\nz", src.terminal, src.chunk);
    series::StdinReader reader(console);
    EXPECT_EQ(reader.get(), 'x');
    reader.discard_line();
    std::size_t count = 0;
    int c = reader.get();
    for (; c == 'x'; c = reader.get()) ++count;
    EXPECT_EQ(count, line.size()) << src.name;
    EXPECT_EQ(c, 'y');
    reader.discard_line();
    EXPECT_EQ(reader.get(), 'z');
  }
}

}  // namespace

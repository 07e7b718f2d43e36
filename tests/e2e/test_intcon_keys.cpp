// The line editor of the integer programs on a real terminal (a tmux pane):
// which bytes end a line, and what the terminal sends besides keys (replies
// to other programs' queries, mouse reports) never reaching the line.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/harness.hpp"

namespace {

const std::string startri_prompt = "Podaj wysokosc trojkata: ";
constexpr int typing_column = 25;  // the prompt's length

// startri waiting at its prompt in an 80x25 pane.
struct StartriAtPrompt : ::testing::Test {
  void SetUp() override {
    t.start_wrapped(e2e::program("startri"));
    ASSERT_TRUE(t.wait_for_text("trojkata:"));
  }
  // The typed line shows `typed` and nothing has ended it yet.
  bool line_shows(const std::string& typed) {
    return t.wait_until([&] {
      return t.line(0) == startri_prompt + typed &&
             t.cursor() == std::make_pair(typing_column + static_cast<int>(typed.size()), 0);
    });
  }
  // Enter draws the triangle of height 3 from the line and the program ends.
  void expect_height_3_after_enter() {
    t.key("Enter");
    ASSERT_TRUE(t.wait_for_text("*****"));
    EXPECT_EQ(t.line(1), "  *");
    EXPECT_EQ(t.line(2), " ***");
    EXPECT_EQ(t.line(3), "*****");
    t.key("Enter");
    ASSERT_TRUE(t.wait_exit());
    EXPECT_EQ(t.wrapped_status(), 0);
    EXPECT_EQ(t.stty_before(), t.stty_after());
  }
  e2e::Tmux t{80, 25};
};

// Only Enter ends a line on a terminal: Ctrl-J (LF) is one of the control
// keys the line editor ignores.
TEST_F(StartriAtPrompt, CtrlJDoesNotEndTheLine) {
  t.keys("0");
  t.key("C-j");
  t.keys("3");
  ASSERT_TRUE(line_shows("03"));
  expect_height_3_after_enter();
}

// The keys a terminal's line discipline would take for itself out of raw
// mode: Ctrl-S erases (it is no XOFF, which would stop the echo), Ctrl-Q,
// Ctrl-V and Ctrl-O are control keys the editor ignores (no XON, no literal
// next, no discard). A last digit shows that every key before it was read.
TEST_F(StartriAtPrompt, CtrlSQVAndOAreKeysOfTheLineEditor) {
  t.keys("4");
  ASSERT_TRUE(line_shows("4"));
  for (const char* key : {"C-s", "C-q", "C-v", "C-o"}) t.key(key);
  t.keys("3");
  for (const char* key : {"C-v", "C-o", "C-q"}) t.key(key);
  t.keys("1");
  ASSERT_TRUE(t.wait_until([&] { return t.line(0).ends_with("1"); }));
  ASSERT_EQ(t.line(0), startri_prompt + "31");
  t.key("C-s");
  ASSERT_TRUE(line_shows("3"));
  expect_height_3_after_enter();
}

// The keypad in tmux: its digits and operators type characters and its
// Enter ends the line (in the terminal's normal keypad mode tmux sends LF,
// Ctrl-J, for it). The program sets the application keypad mode while it
// runs, and the terminal has it no more once the program has ended.
TEST_F(StartriAtPrompt, KeypadTypesAndItsEnterEndsTheLine) {
  EXPECT_EQ(t.format("#{keypad_flag}"), "1");
  for (const char* key : {"KP+", "KP-", "KP*", "KP/", "KP.", "KP0", "KP9"}) t.key(key);
  ASSERT_TRUE(line_shows("+-*/.09"));
  t.key("Escape");
  t.key("KP3");
  ASSERT_TRUE(line_shows("3"));
  t.key("KPEnter");
  ASSERT_TRUE(t.wait_for_text("*****"));
  EXPECT_EQ(t.line(1), "  *");
  t.key("KPEnter");
  ASSERT_TRUE(t.wait_exit());
  EXPECT_EQ(t.wrapped_status(), 0);
  EXPECT_EQ(t.format("#{keypad_flag}"), "0");
}

// A colour reply (ended by BEL and by ST), a DCS reply and an old mouse
// report arrive among the keys: all swallowed, none of it typed.
TEST_F(StartriAtPrompt, ControlStringsAndMouseReportsAreNotTyped) {
  t.keys("\x1b]11;rgb:0000/0000/0000\x07");
  t.keys("\x1b]10;rgb:ffff/ffff/ffff\x1b\\");
  t.keys("\x1bP1$r0m\x1b\\");
  t.keys("\x1b[M !!");
  t.keys("3");
  ASSERT_TRUE(line_shows("3"));
  expect_height_3_after_enter();
}

}  // namespace

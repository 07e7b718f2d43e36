// The harness itself: pipes deliver input and collect output and status, and
// a tmux pane shows what a program writes and keeps its exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "tests/e2e/harness.hpp"

namespace {

TEST(Harness, PipesCarryInputOutputAndStatus) {
  auto r = e2e::run_piped("/bin/sh", "", {"-c", "cat; echo err >&2; exit 3"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "err\n");
  auto echo = e2e::run_piped("/bin/cat", "abc\ndef");
  EXPECT_EQ(echo.out, "abc\ndef");
  EXPECT_EQ(echo.status, 0);
}

TEST(Harness, TmuxShowsScreenCursorAndStatus) {
  e2e::Tmux t(80, 25);
  t.start_wrapped("/bin/sh", "-c 'printf \"hello\\nworld\"; read x; exit 4'");
  ASSERT_TRUE(t.wait_until([&] { return t.line(1) == "world" && t.cursor() == std::make_pair(5, 1); }));
  EXPECT_EQ(t.line(0), "hello");
  t.keys("x");
  t.key("Enter");
  ASSERT_TRUE(t.wait_exit());
  EXPECT_EQ(t.wrapped_status(), 4);
  EXPECT_FALSE(t.stty_before().empty());
  EXPECT_EQ(t.stty_before(), t.stty_after());
}

TEST(Harness, TellsRawModeFromLineInput) {
  e2e::Tmux t(80, 25);
  t.start("stty raw -echo; echo raw; read x; stty sane; echo cooked; exec sleep 600");
  ASSERT_TRUE(t.wait_for_text("raw"));
  EXPECT_TRUE(t.wait_until([&] { return t.terminal_is_raw(); }));
  t.keys("x");
  t.key("Enter");
  t.key("C-j");  // raw mode maps nothing: read wants a line feed
  ASSERT_TRUE(t.wait_for_text("cooked"));
  EXPECT_TRUE(t.wait_until([&] { return !t.terminal_is_raw(); }));
}

TEST(Harness, SignalsReachTheProgramNotItsWrapper) {
  e2e::Tmux t(80, 25);
  t.start_wrapped("/bin/sh", "-c 'echo ready; read x'");
  ASSERT_TRUE(t.wait_for_text("ready"));
  EXPECT_GT(t.program_pid(), 0);
  t.signal_program(SIGTERM);
  ASSERT_TRUE(t.wait_exit());
  EXPECT_EQ(t.wrapped_status(), 128 + SIGTERM);
  EXPECT_EQ(t.program_pid(), -1) << "no pid once it has ended";
}

// Once wait_exit() returns, the pane shows the last of a long output: it
// waits for the pane's title, which the wrapper sets through the terminal
// after the program has ended.
TEST(Harness, AfterTheEndThePaneShowsAllTheProgramWrote) {
  e2e::Tmux t(80, 25);
  t.start_wrapped("/bin/sh", "-c 'seq 5000; printf last'");
  ASSERT_TRUE(t.wait_exit());
  EXPECT_EQ(t.wrapped_status(), 0);
  EXPECT_EQ(t.line(23), "5000");
  EXPECT_EQ(t.line(24), "last");
}

// What the program has not read yet, and whether it sleeps or is stopped.
TEST(Harness, TellsUnreadInputAndTheProgramsState) {
  e2e::Tmux t(80, 25);
  t.start_wrapped("/bin/sh", "-c 'stty -icanon -echo; echo ready; exec sleep 600'");
  ASSERT_TRUE(t.wait_for_text("ready"));
  ASSERT_TRUE(t.wait_until([&] { return t.terminal_is_raw(); }));
  EXPECT_EQ(t.unread_input(), 0);
  t.keys("abc");
  EXPECT_TRUE(t.wait_until([&] { return t.unread_input() == 3; })) << t.unread_input();
  EXPECT_TRUE(t.wait_until([&] { return t.program_state() == 'S'; })) << t.program_state();
  t.signal_program(SIGSTOP);
  EXPECT_TRUE(t.wait_until([&] { return t.program_state() == 'T'; })) << t.program_state();
  t.signal_program(SIGKILL);
  ASSERT_TRUE(t.wait_exit());
  EXPECT_EQ(t.wrapped_status(), 128 + SIGKILL);
  EXPECT_EQ(t.program_state(), 0);
}

TEST(Harness, ProcessThatHasEndedHasNoProcFilesAndNoError) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) _exit(0);
  ASSERT_EQ(waitpid(pid, nullptr, 0), pid);
  EXPECT_EQ(e2e::proc_file(pid, "stat"), "");
  EXPECT_NE(e2e::proc_file(getpid(), "stat"), "");
}

}  // namespace

// The terminal's restore in-process, on a pseudo-terminal of the test's own:
// the handlers that put raw mode back on resume must never undo a restore.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "platform/posix/terminal.hpp"

namespace {

namespace terminal = platform::terminal;

// A SIGCONT that arrives while the settings are being put back finds raw
// mode still marked on, unless the restore keeps the handler out. A flood of
// them at this process while it enters raw mode and restores, many times
// over: each restore must leave the terminal in line mode.
TEST(TerminalRestore, ContinueSignalsNeverPutRawModeBackOverARestore) {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  int fd = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  terminal::install_exit_handlers(/*interrupt_ends=*/false);

  std::atomic<bool> stop{false};
  std::thread flood([&] {
    sigset_t cont;
    sigemptyset(&cont);
    sigaddset(&cont, SIGCONT);
    pthread_sigmask(SIG_BLOCK, &cont, nullptr);  // for the test's thread, not this one
    // Sent back to back, they would keep the test's thread in the handler
    // (each one pending again as the last returns) until the scheduler
    // happens to part them: seconds to minutes. So the next one goes once
    // this one has been taken, after a pause of up to a few rounds, so that
    // it lands anywhere in a round: in the held stretches too, where it
    // waits and comes at the unblocking.
    std::minstd_rand random(20);
    while (!stop) {
      kill(getpid(), SIGCONT);
      sigset_t pending;
      while (!stop && sigpending(&pending) == 0 && sigismember(&pending, SIGCONT) == 1) {
      }
      const auto until = std::chrono::steady_clock::now() + std::chrono::nanoseconds(random() % 30000);
      while (!stop && std::chrono::steady_clock::now() < until) {
      }
    }
  });
  constexpr int rounds = 20000;
  int raw_after = 0;
  for (int i = 0; i < rounds; ++i) {
    ASSERT_TRUE(terminal::enter_raw(fd, terminal::Signals::keep));
    terminal::restore();
    struct termios now {};
    tcgetattr(fd, &now);
    if ((now.c_lflag & ICANON) == 0) ++raw_after;
  }
  stop = true;
  flood.join();
  EXPECT_EQ(raw_after, 0) << raw_after << " of " << rounds << " restores were undone";
  close(fd);
  close(master);
}

}  // namespace

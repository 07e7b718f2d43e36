// A build holding several programs runs the one named by argv[0]'s last
// path part, with the arguments as given, and a name it does not hold is a
// usage error that says which names there are.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/core/program.hpp"

namespace platform {
namespace {

std::vector<std::string> seen;  // argv as the chosen main got it, its name first

int first_main(int argc, char** argv) {
  seen.assign(argv, argv + argc);
  seen.insert(seen.begin(), "first");
  return 11;
}

int second_main(int argc, char** argv) {
  seen.assign(argv, argv + argc);
  seen.insert(seen.begin(), "second");
  return 22;
}

constexpr std::array<NamedMain, 2> mains{{{"pisum", first_main}, {"harmsum", second_main}}};

struct Case {
  const char* argv0;
  int status;
  const char* chosen;  // the main that ran, or the message on standard error
};

TEST(MainByName, RunsTheProgramItsNameNames) {
  const Case cases[] = {
      {"pisum", 11, "first"},
      {"harmsum", 22, "second"},
      {"/srv/site/harmsum", 22, "second"},
      {"./pisum", 11, "first"},
      // Only the whole last part names a program.
      {"pisum2", 2, "pisum2: not a program of this build (it has pisum, harmsum)\n"},
      {"/harmsum/pisu", 2, "pisu: not a program of this build (it has pisum, harmsum)\n"},
      {"", 2, "?: not a program of this build (it has pisum, harmsum)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv0);
    seen.clear();
    std::string argv0 = c.argv0;
    std::string option = "--help";
    std::array<char*, 3> argv{argv0.data(), option.data(), nullptr};
    testing::internal::CaptureStderr();
    const int status = main_by_name(2, argv.data(), mains);
    const std::string error = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.status);
    if (c.status == 2) {
      EXPECT_TRUE(seen.empty());
      EXPECT_EQ(error, c.chosen);
    } else {
      EXPECT_EQ(seen, (std::vector<std::string>{c.chosen, c.argv0, "--help"}));
      EXPECT_EQ(error, "");
    }
  }
}

TEST(MainByName, NoArgumentsAtAllIsAnUnknownName) {
  std::array<char*, 1> argv{nullptr};
  testing::internal::CaptureStderr();
  EXPECT_EQ(main_by_name(0, argv.data(), mains), 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "?: not a program of this build (it has pisum, harmsum)\n");
}

}  // namespace
}  // namespace platform

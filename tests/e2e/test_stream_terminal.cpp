// The integer programs' byte stream on a terminal that cannot move its cursor
// (TERM=dumb), outside and inside a UTF-8 locale: code page 852 letters that
// sit where ISO-8859 has its C1 controls (ł is 0x88), and DEL, must reach the
// terminal as the locale's charset shows them, never raw; a pipe still gets
// the stream's own bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"
#include "tests/platform/latin2_locale.hpp"

namespace {

struct Locale {
  std::string name;     // for LC_ALL
  std::string locpath;  // where it is, when it is not the system's own
};

// The environment a run gets besides TERM=dumb. With LOCPATH, the C
// library's newlocale() keeps its copy of the path for good, which the leak
// checker of a sanitizer build would report at the program's exit: the
// suppression file made with the locale names that one allocation.
std::vector<std::string> environment(const Locale& locale) {
  std::vector<std::string> env = {"LC_ALL=" + locale.name};
  if (!locale.locpath.empty()) {
    env.push_back("LOCPATH=" + locale.locpath);
    env.push_back("LSAN_OPTIONS=print_suppressions=0:suppressions=" + locale.locpath + "/lsan.supp");
  }
  return env;
}

// Runs `program` with standard output and error on a pseudo-terminal of its
// own, TERM=dumb and `locale`. Standard input is a pipe holding `piped`, or,
// when `typed` is not empty, the terminal, on which each of `typed` is typed
// once the program has it in raw mode.
std::string run_on_dumb_terminal(const std::string& program, const Locale& locale, const std::string& piped,
                                 const std::vector<std::string>& typed) {
  e2e::PtyOptions options;
  options.env = {"TERM=dumb", "LOCPATH"};
  for (const std::string& v : environment(locale)) options.env.push_back(v);
  options.typed = typed;
  options.piped_input = typed.empty();
  options.piped = piped;
  const e2e::Result r = e2e::run_on_pty(program, options);
  EXPECT_FALSE(r.timed_out) << "so far: " << testing::PrintToString(r.out);
  EXPECT_EQ(r.status, 0);
  return r.out;
}

// The same program with standard output a pipe, in a session of its own.
std::string run_into_pipe(const std::string& program, const Locale& locale, const std::string& piped) {
  std::vector<std::string> args = {"-u", "LOCPATH", "TERM=dumb"};
  for (const std::string& v : environment(locale)) args.push_back(v);
  args.push_back(program);
  const e2e::Result r = e2e::run_piped("/usr/bin/env", piped, args);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

// DEL and the C1 controls (0x80-0x9F) in `out`, as bytes or, in UTF-8, as
// characters.
std::string controls_in(const std::string& out, bool utf8) {
  std::string found;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto b = static_cast<unsigned char>(out[i]);
    if (b == 0x7F || (!utf8 && b >= 0x80 && b < 0xA0)) found += out[i];
    // U+0080-U+009F in UTF-8: 0xC2 and a second byte below 0xA0.
    if (utf8 && b == 0xC2 && i + 1 < out.size() && static_cast<unsigned char>(out[i + 1]) < 0xA0) found += out[i + 1];
  }
  return found;
}

struct Case {
  const char* what;
  std::vector<std::string> typed;  // on the terminal; none: `piped` is standard input
  std::string piped;               // the same keys through a pipe
  std::string raw_echo;            // the typed line as the pipe gets it
  std::string shown_echo;          // and as the terminal does
};

// startri refuses the line (its message, a key), then draws a height of 1
// and takes its final line: the echo is the one place the typed text shows.
void check(const Locale& locale, const std::vector<Case>& cases) {
  const std::string startri = e2e::program("startri");
  const std::string prompt = "Podaj wysokosc trojkata: ";
  const std::string after = "\r\nZly format danych\r\n" + prompt + "1\r\n*\r\n\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(locale.name + ": " + c.what);
    const std::string piped = c.piped + "k1\n\n";
    const std::string into_pipe = run_into_pipe(startri, locale, piped);
    EXPECT_EQ(into_pipe, prompt + c.raw_echo + after);  // a pipe gets the bytes as they were

    std::vector<std::string> typed = c.typed;
    if (!typed.empty()) typed.insert(typed.end(), {"k", "1\r", "\r"});
    const std::string shown = run_on_dumb_terminal(startri, locale, piped, typed);
    EXPECT_EQ(shown, prompt + c.shown_echo + after);
    EXPECT_EQ(controls_in(shown, locale.name == "C.UTF-8"), "");
  }
}

TEST(StreamOnDumbTerminal, LettersAndDelShowAsTheLocaleHasThem) {
  // clang-format off
  check({"C", ""}, {
      {"piped", {}, "x\x88\x7f\n", "x\x88\x7f", "x??"},
      // The terminal types ł in UTF-8; DEL typed is the backspace key.
      {"typed", {"x\xC5\x82\x7f" "a\r"}, "x\x88\b" "a\n", "x\x88\b \ba", "x?\b \ba"},
  });
  check({"C.UTF-8", ""}, {
      {"piped", {}, "x\xC5\x82\x7f\n", "x\xC5\x82\x7f", "x\xC5\x82\xE2\x8C\x82"},
  });
  // clang-format on
}

// A Latin-2 locale made for the test, where the machine has the locale sources.
class StreamOnLatin2Terminal : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    latin2_ = std::make_unique<platform_test::Latin2Locale>();
    if (latin2_->made()) std::ofstream(latin2_->dir() + "/lsan.supp") << "leak:__argz_add_sep\n";
  }
  static void TearDownTestSuite() { latin2_.reset(); }
  static inline std::unique_ptr<platform_test::Latin2Locale> latin2_;
};

TEST_F(StreamOnLatin2Terminal, PolishLettersAreItsOwnBytes) {
  if (!latin2_->made()) GTEST_SKIP() << platform_test::Latin2Locale::missing;
  check({platform_test::Latin2Locale::name, latin2_->dir()},
        {
            {"piped", {}, "x\x88\x7f\n", "x\x88\x7f", "x\xB3?"},
            // ł typed as the terminal sends it (0xB3); DEL is the backspace key.
            {"typed", {"x\xB3\xB3\x7f\r"}, "x\x88\x88\b\n", "x\x88\x88\b \b", "x\xB3\xB3\b \b"},
        });
}

}  // namespace

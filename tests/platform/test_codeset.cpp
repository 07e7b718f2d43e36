// The terminal's codeset on POSIX: the locale's, as the C library reads the
// environment, and the charset built for it through iconv: how a Latin-2
// terminal shows the screen's bytes and what the bytes it sends for typed
// letters are to the key decoder; other codesets pass typed bytes unchanged.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/codeset.hpp"
#include "platform/core/key_decoder.hpp"
#include "platform/core/key_input.hpp"
#include "platform/posix/locale_codeset.hpp"
#include "tests/platform/fake_host.hpp"
#include "tests/platform/latin2_locale.hpp"

namespace platform {
namespace {

// Every screen byte shows as one byte on a Latin-2 terminal, and never as a
// control (C0, DEL or C1).
TEST(TerminalCharset, Latin2ShowsEveryScreenByteAsOnePrintableByte) {
  if (!platform_test::latin2_converter_present()) GTEST_SKIP() << platform_test::no_latin2_converter;
  const TerminalCharset latin2 = charset_for_codeset("ISO-8859-2");
  EXPECT_FALSE(latin2.is_utf8());
  for (int b = 0; b < 256; ++b) {
    std::string_view g = latin2.glyph(static_cast<std::uint8_t>(b));
    ASSERT_EQ(g.size(), 1u) << b;
    auto c = static_cast<unsigned char>(g[0]);
    EXPECT_TRUE((c >= 0x20 && c < 0x7F) || c >= 0xA0) << b;
  }
}

// The bytes a Latin-2 terminal sends for the Polish letters reach the key
// decoder as the same letters; a C1 control typed is no key.
TEST(TerminalCharset, Latin2TypedLettersReachTheDecoderAsThemselves) {
  if (!platform_test::latin2_converter_present()) GTEST_SKIP() << platform_test::no_latin2_converter;
  const TerminalCharset latin2 = charset_for_codeset("ISO-8859-2");
  // "żółć" in code page 852 and in Latin-2.
  const std::uint8_t cp852_bytes[] = {0xBE, 0xA2, 0x88, 0x86};
  const std::string latin2_bytes = "\xBF\xF3\xB3\xE6";

  // Typed: the four letters, a C1 control (no key), Esc + ą (Alt with it).
  FakeHost typing;
  typing.input = {latin2_bytes + "\x85\x1b\xB1"};
  KeyDecoder decoder;
  KeyDecoder::Step step;
  for (std::size_t i = 0; i < 4; ++i) {
    ASSERT_EQ(read_key_press(typing, decoder, step, &latin2), KeyPressRead::key);
    ASSERT_EQ(step.count, 1) << i;
    EXPECT_EQ(step.keys[0].code, cp852_bytes[i]) << i;
  }
  ASSERT_EQ(read_key_press(typing, decoder, step, &latin2), KeyPressRead::key);
  EXPECT_EQ(step.count, 0);
  EXPECT_TRUE(step.ignored) << "a C1 control typed is a key press of no key";
  // Esc then a letter beyond ASCII: Esc is a key of its own, and the letter
  // is not lost.
  ASSERT_EQ(read_key_press(typing, decoder, step, &latin2), KeyPressRead::key);
  ASSERT_EQ(step.count, 2);
  EXPECT_EQ(step.keys[0].code, 27);
  EXPECT_EQ(step.keys[1].code, 0xA5);
  EXPECT_EQ(latin2.typed('a'), "a");
}

// Terminals in UTF-8 or ASCII send their bytes to the decoder as they are;
// an unknown codeset is taken as ASCII.
TEST(TerminalCharset, OtherCodesetsPassTypedBytesUnchanged) {
  for (const char* codeset : {"UTF-8", "ANSI_X3.4-1968", "NO-SUCH-CODESET"}) {
    const TerminalCharset cs = charset_for_codeset(codeset);
    for (int b = 0; b < 256; ++b)
      ASSERT_EQ(cs.typed(static_cast<std::uint8_t>(b)), std::string(1, static_cast<char>(b))) << codeset;
    EXPECT_EQ(cs.glyph(0xBE), std::string(codeset) == "UTF-8" ? "ż" : "?") << codeset;
  }
}

// The codeset as the C library reads the environment: the variables in their
// order of precedence, names the system does not have, and a Latin-2 locale.
// The locales are the test's own (LOCPATH), made in the test program's byte
// order, so that an emulated CPU of the other order reads them too; where the
// machine cannot make them, the system's C.UTF-8 serves.
class LocaleCodeset : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { locales_ = std::make_unique<platform_test::Latin2Locale>(); }
  static void TearDownTestSuite() { locales_.reset(); }

  struct Environment {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
  };
  // locale_codeset(), and whether it names UTF-8, as a process with `env` sees them,
  // as "<codeset> <0|1>". In a child: the C library keeps a copy of LOCPATH
  // for good, which the leak checker would report at exit.
  static std::string codeset_in(const Environment& env) {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      for (const char* v : {"LC_ALL", "LC_CTYPE", "LANG", "LOCPATH"}) unsetenv(v);
      if (locales_->made()) setenv("LOCPATH", locales_->dir().c_str(), 1);
      if (env.lc_all) setenv("LC_ALL", env.lc_all, 1);
      if (env.lc_ctype) setenv("LC_CTYPE", env.lc_ctype, 1);
      if (env.lang) setenv("LANG", env.lang, 1);
      const std::string seen = locale_codeset() + (names_utf8(locale_codeset()) ? " 1" : " 0");
      _exit(write(fds[1], seen.data(), seen.size()) == static_cast<ssize_t>(seen.size()) ? 0 : 1);
    }
    close(fds[1]);
    std::string seen;
    char buffer[64];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) seen.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = -1;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      return "child failed: " + seen;
    return seen;
  }

  static inline std::unique_ptr<platform_test::Latin2Locale> locales_;
};

TEST_F(LocaleCodeset, FromTheVariablesInTheirOrder) {
  struct Case {
    Environment env;
    const char* want;
  };
  const Case cases[] = {
      {{nullptr, nullptr, nullptr}, "ANSI_X3.4-1968 0"},
      {{nullptr, nullptr, "C"}, "ANSI_X3.4-1968 0"},
      {{nullptr, nullptr, "C.UTF-8"}, "UTF-8 1"},
      {{nullptr, nullptr, "C.utf8"}, "UTF-8 1"},
      {{"C", nullptr, "C.UTF-8"}, "ANSI_X3.4-1968 0"},               // LC_ALL first
      {{nullptr, "C.UTF-8", "C"}, "UTF-8 1"},                        // then LC_CTYPE
      {{"", "C.UTF-8", nullptr}, "UTF-8 1"},                         // an empty variable counts as unset
      {{nullptr, nullptr, "xx_NOWHERE.UTF-8"}, "ANSI_X3.4-1968 0"},  // not on this system: the C locale
  };
  for (const Case& c : cases) {
    EXPECT_EQ(codeset_in(c.env), c.want) << (c.env.lc_all ? c.env.lc_all : "-") << " "
                                         << (c.env.lc_ctype ? c.env.lc_ctype : "-") << " "
                                         << (c.env.lang ? c.env.lang : "-");
  }
}

TEST_F(LocaleCodeset, Latin2LocaleIsReadAsTheSystemReadsIt) {
  if (!locales_->made()) GTEST_SKIP() << platform_test::Latin2Locale::missing;
  EXPECT_EQ(codeset_in({nullptr, nullptr, platform_test::Latin2Locale::name}), "ISO-8859-2 0");
}

}  // namespace
}  // namespace platform

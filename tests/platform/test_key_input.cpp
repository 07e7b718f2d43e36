// Keys from a host's bytes: a raw terminal's key presses (one byte a read,
// the Esc timeout asked for only mid-sequence, a wake and the end told
// apart), and piped bytes a key each.
#include "platform/core/key_input.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "tests/platform/fake_host.hpp"

namespace platform {
namespace {

constexpr Key ch(int c) { return char_key(static_cast<std::uint8_t>(c)); }
constexpr Key two(int s) { return two_code_key(static_cast<std::uint8_t>(s)); }

// Every key press until the input ends, and each wait's outcome in order.
struct Pressed {
  std::vector<Key> keys;
  std::string waits;  // k: a key press, w: woken, e: ended
};

Pressed press_all(FakeHost& host) {
  KeyDecoder decoder;
  KeyDecoder::Step step;
  Pressed out;
  for (int guard = 0; guard < 100; ++guard) {
    const KeyPressRead w = read_key_press(host, decoder, step);
    if (w == KeyPressRead::ended || w == KeyPressRead::failed) {
      out.waits += 'e';
      return out;
    }
    out.waits += w == KeyPressRead::woken ? 'w' : 'k';
    if (w == KeyPressRead::key)
      for (int i = 0; i < step.count; ++i) out.keys.push_back(step.keys[i]);
  }
  ADD_FAILURE() << "no end";
  return out;
}

TEST(KeyPress, FromTheHostsBytes) {
  struct Case {
    const char* what;
    std::deque<std::string> input;
    std::vector<Key> keys;
    std::string waits;
  };
  const Case cases[] = {
      {"letters, one press each", {"ab"}, {ch('a'), ch('b')}, "kke"},
      {"a sequence read whole", {"\x1b[A"}, {two(0x48)}, "ke"},
      {"lone Esc told by the timeout", {"\x1b", FakeHost::pause, "x"}, {ch(27), ch('x')}, "kke"},
      {"a sequence in pieces within the timeout", {"\x1b", "[", "B"}, {two(0x50)}, "ke"},
      {"a wake mid-sequence keeps it", {"\x1b[", FakeHost::wake, "C"}, {two(0x4D)}, "wke"},
      {"Esc cut short by the end is still a key", {"\x1b"}, {ch(27)}, "ke"},
      {"nothing: the end", {}, {}, "e"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHost host;
    host.input = c.input;
    const Pressed p = press_all(host);
    EXPECT_EQ(p.keys, c.keys);
    EXPECT_EQ(p.waits, c.waits);
  }
}

// One byte a read, so nothing after the key press is taken from the
// terminal; the short wait only while a sequence may go on.
TEST(KeyPress, ReadsOneByteAndWaitsShortOnlyMidSequence) {
  FakeHost host;
  host.input = {
      "a\x1b"
      "b"};
  KeyDecoder decoder;
  KeyDecoder::Step step;
  ASSERT_EQ(read_key_press(host, decoder, step), KeyPressRead::key);
  EXPECT_EQ(host.input.front(),
            "\x1b"
            "b")
      << "read past the key press";
  ASSERT_EQ(read_key_press(host, decoder, step), KeyPressRead::key);  // Esc b: Alt-B
  EXPECT_EQ(host.timeouts, (std::deque<int>{-1, -1, KeyDecoder::esc_timeout_ms}));
}

// A read error is no end of the input: the caller names it.
TEST(KeyPress, AReadErrorIsAFailureWithItsReason) {
  FakeHost host;
  host.read_error = "Input/output error";
  KeyDecoder decoder;
  KeyDecoder::Step step;
  const char* error = nullptr;
  EXPECT_EQ(read_key_press(host, decoder, step, nullptr, &error), KeyPressRead::failed);
  EXPECT_STREQ(error, "Input/output error");
}

// Piped bytes: every byte a key, one at a time.
std::vector<Key> piped_keys(PipedKeys& piped, const std::vector<std::string>& reads) {
  std::deque<Key> keys;
  for (const std::string& r : reads) {
    std::copy(r.begin(), r.end(), piped.buffer());
    piped.filled(r.size());
    while (piped.holds_bytes()) {
      const std::size_t before = keys.size();
      piped.take_key(keys);
      EXPECT_LE(keys.size(), before + 1) << "more than one key at a time";
    }
  }
  return {keys.begin(), keys.end()};
}

TEST(PipedKeys, EachByteAKey) {
  struct Case {
    const char* what;
    bool utf8;
    std::vector<std::string> reads;
    std::vector<Key> keys;
  };
  const Case cases[] = {
      {"LF is Enter", false, {"ab\n"}, {ch('a'), ch('b'), ch(13)}},
      {"CR is dropped", true, {"1\r\n2\r"}, {ch('1'), ch(13), ch('2')}},
      {"UTF-8: the code page byte", true, {"\xC5\xBC\xC3\xB3"}, {ch(0xBE), ch(0xA2)}},
      {"UTF-8 split between reads",
       true,
       {"\xC5",
        "\xBC"
        "a"},
       {ch(0xBE), ch('a')}},
      {"not UTF-8: bytes as they are", false, {"\xC5\xBC"}, {ch(0xC5), ch(0xBC)}},
      {"no UTF-8 and no code page character: dropped",
       true,
       {"\xFF"
        "a\xE2\x82\xAC"
        "b"},
       {ch('a'), ch('b')}},
      {"control bytes are keys", true, {std::string("\x1b\x03\0", 3)}, {ch(27), ch(3), ch(0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PipedKeys told(c.utf8);
    EXPECT_EQ(piped_keys(told, c.reads), c.keys);
    // Asked only at the first byte above ASCII (a start into pipes looks up
    // no locale for ASCII text), and then the same keys.
    int asked = 0;
    PipedKeys asking([&] {
      ++asked;
      return c.utf8;
    });
    EXPECT_EQ(piped_keys(asking, c.reads), c.keys);
    bool upper_half = false;
    for (const std::string& r : c.reads)
      for (char b : r) upper_half |= static_cast<unsigned char>(b) >= 0x80;
    EXPECT_EQ(asked, upper_half ? 1 : 0);
  }
}

TEST(PipedKeys, DiscardDropsWhatIsHeld) {
  PipedKeys piped(false);
  std::deque<Key> keys;
  const std::string bytes = "abc";
  std::copy(bytes.begin(), bytes.end(), piped.buffer());
  piped.filled(bytes.size());
  piped.take_key(keys);
  piped.discard();
  EXPECT_FALSE(piped.holds_bytes());
  EXPECT_EQ(keys, std::deque<Key>{ch('a')});
}

}  // namespace
}  // namespace platform

// The key decoder against byte sequences real terminals send: characters,
// UTF-8, the cursor and function keys in their CSI/SS3 forms with modifiers,
// Alt with a key, a lone Esc told by timeout, and sequences nobody knows.
#include "platform/core/key_decoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/key_text.hpp"

namespace platform {
namespace {

// An input script: pieces of bytes; kPause between them means no byte came
// within the Esc timeout (the decoder's timeout() is called if it waits).
const std::string kPause = "<pause>";

struct Decoded {
  std::vector<Key> keys;
  int ignored = 0;
};

Decoded decode(const std::vector<std::string>& pieces) {
  KeyDecoder d;
  Decoded out;
  auto take = [&](const KeyDecoder::Step& s) {
    for (int i = 0; i < s.count; ++i) out.keys.push_back(s.keys[i]);
    out.ignored += s.ignored ? 1 : 0;
  };
  for (const auto& piece : pieces) {
    if (piece == kPause) {
      if (d.mid_sequence()) take(d.timeout());
      continue;
    }
    for (char c : piece) take(d.feed(static_cast<std::uint8_t>(c)));
  }
  if (d.mid_sequence()) take(d.timeout());  // the end of input waits as long as needed
  return out;
}

using platform_test::show;

constexpr Key ch(int c) { return char_key(static_cast<std::uint8_t>(c)); }
constexpr Key two(int s) { return two_code_key(static_cast<std::uint8_t>(s)); }

struct Case {
  const char* what;
  std::vector<std::string> input;
  std::vector<Key> keys;
};

// Names each row in test listings.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class KeyDecoderTable : public ::testing::TestWithParam<Case> {};

TEST_P(KeyDecoderTable, Decodes) {
  const Case& c = GetParam();
  EXPECT_EQ(show(decode(c.input).keys), show(c.keys)) << c.what;
}

// clang-format off
const Case kCases[] = {
    // Characters.
    {"ASCII as is", {"a1 ~"}, {ch('a'), ch('1'), ch(' '), ch('~')}},
    {"CR is Enter", {"\r"}, {ch(13)}},
    {"LF (Ctrl-J) is its own code, no Enter", {"\n"}, {ch(10)}},
    {"DEL is Backspace", {"\x7f"}, {ch(8)}},
    {"BS is Backspace", {"\b"}, {ch(8)}},
    {"Ctrl keys are their codes", {"\x01\x03\x13\x1a\t"}, {ch(1), ch(3), ch(19), ch(26), ch(9)}},
    {"NUL is the PC's Ctrl-@", {std::string(1, '\0')}, {two(0x03)}},

    // UTF-8.
    {"Polish lower-case letters", {"ąćęłńóśźż"},
     {ch(0xA5), ch(0x86), ch(0xA9), ch(0x88), ch(0xE4), ch(0xA2), ch(0x98), ch(0xAB), ch(0xBE)}},
    {"Polish capitals", {"ĄĆĘŁŃÓŚŹŻ"},
     {ch(0xA4), ch(0x8F), ch(0xA8), ch(0x9D), ch(0xE3), ch(0xE0), ch(0x97), ch(0x8D), ch(0xBD)}},
    {"a letter split across reads", {"\xc4", "\x85"}, {ch(0xA5)}},
    {"characters outside the code page are dropped", {"a€😀b"}, {ch('a'), ch('b')}},
    {"stray continuation and invalid lead bytes", {"\x80\xbf\xc0\xc1\xf5\xff" "a"}, {ch('a')}},
    {"overlong form of a slash", {"\xc0\xaf" "\xe0\x80\xaf" "x"}, {ch('x')}},
    {"encoded surrogate", {"\xed\xa0\x80" "x"}, {ch('x')}},
    {"beyond U+10FFFF", {"\xf4\x90\x80\x80" "x"}, {ch('x')}},
    {"character cut short by ASCII keeps the ASCII", {"\xc4" "a"}, {ch('a')}},
    {"UTF-8 C1 control is no key", {"\xc2\x9b" "A"}, {ch('A')}},

    // Lone Esc and Alt.
    {"lone Esc by timeout", {"\x1b", kPause}, {ch(27)}},
    {"Esc, pause, then [A are characters", {"\x1b", kPause, "[A"}, {ch(27), ch('['), ch('A')}},
    {"Esc Esc", {"\x1b\x1b", kPause}, {ch(27), ch(27)}},
    {"Esc then Ctrl-C", {"\x1b\x03"}, {ch(27), ch(3)}},
    {"Esc then a Polish letter", {"\x1bą"}, {ch(27), ch(0xA5)}},
    {"Alt letters", {"\x1b" "a", "\x1b" "q", "\x1b" "m", "\x1b" "Z"}, {two(0x1E), two(0x10), two(0x32), two(0x2C)}},
    {"Alt digits", {"\x1b" "1", "\x1b" "9", "\x1b" "0", "\x1b" "!"}, {two(0x78), two(0x80), two(0x81), two(0x78)}},
    {"Alt punctuation", {"\x1b-", "\x1b=", "\x1b;", "\x1b/", "\x1b{"}, {two(0x82), two(0x83), two(0x27), two(0x35), two(0x1A)}},
    {"Alt-Backspace, Alt-Enter, Alt-Tab", {"\x1b\x7f", "\x1b\r", "\x1b\t"}, {two(0x0E), two(0x1C), two(0xA5)}},
    {"Esc then Ctrl-J", {"\x1b\n"}, {ch(27), ch(10)}},
    {"Alt-[ by timeout", {"\x1b[", kPause}, {two(0x1A)}},
    {"Alt-O by timeout", {"\x1bO", kPause}, {two(0x18)}},
    {"Alt-] Alt-P Alt-X Alt-^ Alt-_ by timeout",
     {"\x1b]", kPause, "\x1bP", kPause, "\x1bX", kPause, "\x1b^", kPause, "\x1b_", kPause},
     {two(0x1B), two(0x19), two(0x2D), two(0x7D), two(0x82)}},

    // Cursor and editing keys, xterm CSI and SS3.
    {"arrows CSI", {"\x1b[A\x1b[B\x1b[C\x1b[D"}, {two(0x48), two(0x50), two(0x4D), two(0x4B)}},
    {"arrows SS3 (application mode)", {"\x1bOA\x1bOB\x1bOC\x1bOD"}, {two(0x48), two(0x50), two(0x4D), two(0x4B)}},
    {"Home End CSI and SS3", {"\x1b[H\x1b[F\x1bOH\x1bOF"}, {two(0x47), two(0x4F), two(0x47), two(0x4F)}},
    {"VT220 editing keys", {"\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~"},
     {two(0x47), two(0x52), two(0x53), two(0x4F), two(0x49), two(0x51)}},
    {"rxvt Home End", {"\x1b[7~\x1b[8~"}, {two(0x47), two(0x4F)}},
    {"a sequence split across reads", {"\x1b", "[", "1;", "5", "C"}, {two(0x74)}},
    {"Ctrl arrows", {"\x1b[1;5A\x1b[1;5B\x1b[1;5C\x1b[1;5D"}, {two(0x8D), two(0x91), two(0x74), two(0x73)}},
    {"Alt arrows", {"\x1b[1;3A\x1b[1;3D"}, {two(0x98), two(0x9B)}},
    {"Shift arrows are arrows", {"\x1b[1;2A\x1b[1;2C"}, {two(0x48), two(0x4D)}},
    {"Ctrl-Alt prefers Alt", {"\x1b[1;7C"}, {two(0x9D)}},
    {"modified editing keys", {"\x1b[3;5~\x1b[5;5~\x1b[2;3~\x1b[6;2~"}, {two(0x93), two(0x84), two(0xA2), two(0x51)}},
    {"Ctrl Home End", {"\x1b[1;5H\x1b[1;5F"}, {two(0x77), two(0x75)}},
    {"SS3 with a modifier", {"\x1bO5A\x1bO2P"}, {two(0x8D), two(0x54)}},
    {"Shift-Tab", {"\x1b[Z"}, {two(0x0F)}},
    {"rxvt Shift and Ctrl arrows", {"\x1b[a\x1bOd"}, {two(0x48), two(0x73)}},
    {"rxvt Ctrl and Shift editing keys", {"\x1b[3^\x1b[5$\x1b[2@"}, {two(0x93), two(0x49), two(0x92)}},
    {"keypad in application mode", {"\x1bOM\x1bOp\x1bOy\x1bOk"}, {ch(13), ch('0'), ch('9'), ch('+')}},
    {"keypad digits", {"\x1bOp\x1bOq\x1bOr\x1bOs\x1bOt", "\x1bOu\x1bOv\x1bOw\x1bOx\x1bOy"},
     {ch('0'), ch('1'), ch('2'), ch('3'), ch('4'), ch('5'), ch('6'), ch('7'), ch('8'), ch('9')}},
    {"keypad operators and Enter", {"\x1bOk\x1bOm\x1bOj\x1bOo\x1bOn\x1bOM"},
     {ch('+'), ch('-'), ch('*'), ch('/'), ch('.'), ch(13)}},
    {"keypad Enter is no Ctrl-J", {"\x1bOM\n\r"}, {ch(13), ch(10), ch(13)}},
    {"Meta arrows (xterm's 9 and up)", {"\x1b[1;9A\x1b[1;10C\x1b[1;13D"}, {two(0x98), two(0x9D), two(0x9B)}},
    {"Meta editing and function keys", {"\x1b[3;9~\x1b[1;9P\x1b[24;9~"}, {two(0xA3), two(0x68), two(0x8C)}},

    // Function keys.
    {"F1-F4 SS3", {"\x1bOP\x1bOQ\x1bOR\x1bOS"}, {two(0x3B), two(0x3C), two(0x3D), two(0x3E)}},
    {"F1-F4 VT220 numbers", {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~"}, {two(0x3B), two(0x3C), two(0x3D), two(0x3E)}},
    {"F5-F12", {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~"},
     {two(0x3F), two(0x40), two(0x41), two(0x42), two(0x43), two(0x44), two(0x85), two(0x86)}},
    {"Linux console F1-F5", {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"}, {two(0x3B), two(0x3C), two(0x3D), two(0x3E), two(0x3F)}},
    {"Shift, Ctrl, Alt F1 (xterm)", {"\x1b[1;2P\x1b[1;5P\x1b[1;3P"}, {two(0x54), two(0x5E), two(0x68)}},
    {"Shift, Ctrl, Alt F12", {"\x1b[24;2~\x1b[24;5~\x1b[24;3~"}, {two(0x88), two(0x8A), two(0x8C)}},
    {"Ctrl F10, Alt F5", {"\x1b[21;5~\x1b[15;3~"}, {two(0x67), two(0x6C)}},
    {"rxvt Shift-F3 and Shift-F10", {"\x1b[25~\x1b[34~"}, {two(0x56), two(0x5D)}},
    {"rxvt Ctrl-F1", {"\x1b[11^"}, {two(0x5E)}},

    // Unknown and malformed sequences: swallowed whole.
    {"unknown final", {"\x1b[1;5Xa"}, {ch('a')}},
    {"unknown number", {"\x1b[99~a"}, {ch('a')}},
    {"SGR mouse report", {"\x1b[<0;12;5Ma"}, {ch('a')}},
    {"focus events", {"\x1b[I\x1b[Oa"}, {ch('a')}},
    {"bracketed paste markers", {"\x1b[200~x\x1b[201~"}, {ch('x')}},
    {"modifyOtherKeys form", {"\x1b[27;5;9~a"}, {ch('a')}},
    {"kitty protocol form", {"\x1b[97;5ua"}, {ch('a')}},
    {"intermediate byte", {"\x1b[1 qa"}, {ch('a')}},
    {"huge parameters", {"\x1b[99999999999999999999;99999999999999A" "a"}, {ch('a')}},
    {"many parameters", {"\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1Aa"}, {ch('a')}},
    {"sequence cut by Esc starts the next", {"\x1b[1;\x1b[B"}, {two(0x50)}},
    {"sequence cut by Enter keeps the Enter", {"\x1b[1\r"}, {ch(13)}},
    {"sequence cut by a timeout", {"\x1b[1;5", kPause, "a"}, {ch('a')}},
    {"DEL inside a sequence is ignored", {"\x1b[\x7f" "A"}, {two(0x48)}},
    {"unknown SS3 final", {"\x1bO~a"}, {ch('a')}},
    {"unknown Linux console key", {"\x1b[[Za"}, {ch('a')}},

    // Control strings and old mouse reports: replies and reports meant for
    // another program, swallowed whole up to their end.
    {"OSC colour reply ended by BEL", {"\x1b]11;rgb:0000/0000/0000\x07" "5\r"}, {ch('5'), ch(13)}},
    {"OSC colour reply ended by ST", {"\x1b]11;rgb:0000/0000/0000\x1b\\" "5\r"}, {ch('5'), ch(13)}},
    {"DCS reply", {"\x1bP1$r0m\x1b\\" "5"}, {ch('5')}},
    {"SOS, PM and APC strings", {"\x1bXsos\x1b\\" "\x1b^pm\x1b\\" "\x1b_apc\x07" "5"}, {ch('5')}},
    {"empty strings", {"\x1b]\x07" "\x1bP\x1b\\" "5"}, {ch('5')}},
    {"string split across reads", {"\x1b]11;rg", "b:ffff/ff", "ff/ffff\x1b", "\\5"}, {ch('5')}},
    {"string holding UTF-8, controls, [ and O", {"\x1b]2;ząb\r\n\t\x03[AOP\x7f\x80\xff\x07" "5"}, {ch('5')}},
    {"string cut short by a timeout", {"\x1b]11;rgb:00", kPause, "5"}, {ch('5')}},
    {"string whose ST lost its second half", {"\x1b]0;t\x1b", kPause, "5"}, {ch('5')}},
    {"string cut by the next sequence", {"\x1b]0;t\x1b[A" "5"}, {two(0x48), ch('5')}},
    {"string cut by Esc Esc", {"\x1b]0;t\x1b\x1b", kPause, "5"}, {ch(27), ch('5')}},
    {"string cut by Esc and a control", {"\x1b]0;t\x1b\r"}, {ch(13)}},
    {"old mouse report", {"\x1b[M !!" "5"}, {ch('5')}},
    {"old mouse report with bytes of any value", {"\x1b[M", std::string(1, '\0') + "\xff\x1b" "5"}, {ch('5')}},
    {"old mouse report cut short by a timeout", {"\x1b[M ", kPause, "5"}, {ch('5')}},
    // Coordinates past 95 as UTF-8 characters (the terminal's mode 1005):
    // two bytes for one, the report still whole.
    {"UTF-8 mouse report, a wide column", {"\x1b[M \xc3\xa8%" "5"}, {ch('5')}},
    {"UTF-8 mouse report, every field wide", {"\x1b[M\xc2\x80\xdf\xbf\xc4\x80" "5"}, {ch('5')}},
    {"UTF-8 mouse report split across reads", {"\x1b[M \xc3", "\xa8%", "5"}, {ch('5')}},
    {"old mouse report whose last byte looks like a UTF-8 lead", {"\x1b[M !\xc3" "5"}, {ch('5')}},
    {"old mouse report whose last byte looks like a lead, then a pause", {"\x1b[M !\xc3", kPause, "5"}, {ch('5')}},
    {"UTF-8 mouse report followed by a typed letter", {"\x1b[M \xc3\xa8%" "\xc3\xb3"}, {ch(0xA2)}},
    {"CSI M with a parameter is no mouse report", {"\x1b[1M" "5"}, {ch('5')}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Terminals, KeyDecoderTable, ::testing::ValuesIn(kCases));

TEST(KeyDecoder, WaitsForTimeOnlyWhileASequenceIsOpen) {
  KeyDecoder d;
  EXPECT_FALSE(d.mid_sequence());
  d.feed(0x1b);
  EXPECT_TRUE(d.mid_sequence());
  d.feed('[');
  d.feed('1');
  EXPECT_TRUE(d.mid_sequence());
  auto s = d.feed('~');
  EXPECT_FALSE(d.mid_sequence());
  ASSERT_EQ(s.count, 1);
  EXPECT_EQ(s.keys[0], two(0x47));
  // A half-received UTF-8 character waits for its next byte, not for time.
  d.feed(0xc4);
  EXPECT_FALSE(d.mid_sequence());
  EXPECT_EQ(d.timeout().count, 0);
  s = d.feed(0x85);
  ASSERT_EQ(s.count, 1);
  EXPECT_EQ(s.keys[0], ch(0xA5));
  // A control string and a mouse report are open until their last byte.
  for (char c : std::string("\x1b]11;rgb:0")) {
    d.feed(static_cast<std::uint8_t>(c));
    EXPECT_TRUE(d.mid_sequence());
  }
  d.feed(0x07);
  EXPECT_FALSE(d.mid_sequence());
  for (char c : std::string("\x1b[M !")) {
    d.feed(static_cast<std::uint8_t>(c));
    EXPECT_TRUE(d.mid_sequence());
  }
  d.feed('!');
  EXPECT_FALSE(d.mid_sequence());
}

TEST(KeyDecoder, ReportsDroppedInputAsIgnored) {
  // A key press that yields no key (the series' key wait still ends on it).
  EXPECT_EQ(decode({"\x1b[99~"}).ignored, 1);
  EXPECT_EQ(decode({"€"}).ignored, 1);
  EXPECT_EQ(decode({"\x1b[1;5", kPause}).ignored, 1);
  // Bytes that are no UTF-8 character, each a key press of its own.
  EXPECT_EQ(decode({"\xb1"}).ignored, 1);
  EXPECT_EQ(decode({"\x80\xff"}).ignored, 2);
  EXPECT_EQ(decode({"\xc0\xaf"}).ignored, 2);
  EXPECT_EQ(decode({"\xed\xa0\x80"}).ignored, 1);
  // clang-format off
  EXPECT_EQ(decode({"\xc4" "a"}).ignored, 1);
  EXPECT_EQ(decode({"\x1b[A" "a"}).ignored, 0);
  // clang-format on
  // A control string or a mouse report is one, wherever it ends.
  EXPECT_EQ(decode({"\x1b]11;rgb:0000/0000/0000\x07"}).ignored, 1);
  EXPECT_EQ(decode({"\x1bP1$r0m\x1b\\"}).ignored, 1);
  EXPECT_EQ(decode({"\x1b]0;t\x1b", kPause}).ignored, 1);
  EXPECT_EQ(decode({"\x1b]0;t\x1b[A"}).ignored, 1);
  EXPECT_EQ(decode({"\x1b[M !!"}).ignored, 1);
  EXPECT_EQ(decode({"\x1b[M ", kPause}).ignored, 1);
}

TEST(KeyDecoder, GivesUpAControlStringThatLostItsEnd) {
  const std::string body(KeyDecoder::max_string_length, 'x');
  // The longest string is still swallowed whole.
  // clang-format off
  Decoded whole = decode({"\x1b]" + body + "\x07" "5"});
  // clang-format on
  EXPECT_EQ(show(whole.keys), show({ch('5')}));
  EXPECT_EQ(whole.ignored, 1);
  // One byte more and it is given up: what follows is input again.
  Decoded cut = decode({"\x1b]" + body + "yz\x07"});
  EXPECT_EQ(show(cut.keys), show({ch('y'), ch('z'), ch(7)}));
  EXPECT_EQ(cut.ignored, 1);
}

TEST(KeyDecoder, ResetForgetsAPartialSequence) {
  KeyDecoder d;
  d.feed(0x1b);
  d.feed('[');
  d.reset();
  auto s = d.feed('A');
  ASSERT_EQ(s.count, 1);
  EXPECT_EQ(s.keys[0], ch('A'));
}

// Esc followed by any byte, then a timeout: Alt with that key, Esc and the
// byte's own key, or Esc alone when the byte is no character.
TEST(KeyDecoder, EscapeThenAnyByte) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const auto keys = decode({std::string("\x1b") + static_cast<char>(b), kPause}).keys;
    std::vector<Key> expected;
    if (b == 0x1B) {
      expected = {ch(27), ch(27)};
    } else if (b == 0x08 || b == 0x7F) {
      expected = {two(0x0E)};  // Alt-Backspace
    } else if (b == '\r') {
      expected = {two(0x1C)};  // Alt-Enter
    } else if (b == '\t') {
      expected = {two(0xA5)};  // Alt-Tab
    } else if (b == 0) {
      expected = {ch(27), two(0x03)};
    } else if (b < 0x20) {
      expected = {ch(27), ch(b)};  // Ctrl-J among them
    } else if (b == ' ') {
      expected = {ch(' ')};
    } else if (b >= 0x80) {
      expected = {ch(27)};  // no UTF-8 character is complete in one byte
    } else {
      // Printable ASCII: one Alt key (its codes are checked below); for
      // [ O ] P X ^ _, which also open sequences, by the timeout.
      ASSERT_EQ(keys.size(), 1u);
      EXPECT_EQ(keys[0].code, 0);
      EXPECT_NE(keys[0].second, 0);
      continue;
    }
    EXPECT_EQ(show(keys), show(expected));
  }
}

TEST(KeyDecoder, AltKeysNameThePhysicalKey) {
  // Shift does not change an Alt key's code: a capital is its letter, a
  // shifted symbol the key that types it. The 47 keys have 47 codes.
  const std::string plain = "abcdefghijklmnopqrstuvwxyz1234567890-=[];'`\\,./";
  const std::string shifted = "ABCDEFGHIJKLMNOPQRSTUVWXYZ!@#$%^&*()_+{}:\"~|<>?";
  ASSERT_EQ(plain.size(), shifted.size());
  std::vector<int> codes;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    SCOPED_TRACE(plain.substr(i, 1));
    const auto a = decode({std::string("\x1b") + plain[i], kPause}).keys;
    const auto b = decode({std::string("\x1b") + shifted[i], kPause}).keys;
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(show(a), show(b));
    for (int code : codes) EXPECT_NE(code, a[0].second);
    codes.push_back(a[0].second);
  }
}

}  // namespace
}  // namespace platform

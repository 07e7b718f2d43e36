// The Windows console's key events against the PC's keys: each row one event
// as the console reports it (virtual key, character, modifiers) and the keys
// the PC gives for it. Portable: the mapping is plain code, so this runs on
// every build.
#include "platform/windows/console_keys.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/key_text.hpp"

namespace platform::windows_keys {
namespace {

// Takes an int so that a row can pass a character literal or a plain number without a cast; only
// the low 8 bits are kept. Values above 0x7F are code page 852 bytes, not Unicode: U+0105 is
// expected as ch(0xA5).
constexpr Key ch(int c) { return char_key(static_cast<std::uint8_t>(c)); }
// A key the PC reports as 0 and then a second code; s is that second code. The codes don't run on
// evenly: F1 to F10 are 0x3B to 0x44, but F11 jumps to 0x85, so a new row needs its own value
// rather than one counted up from F1.
constexpr Key two(int s) { return two_code_key(static_cast<std::uint8_t>(s)); }

// Bits to be joined with |. AltGr arrives as right Alt together with left Ctrl, so alt_gr sets
// both; a row with a character under it expects that character, while ctrl | alt without a
// character expects Alt's code.
constexpr std::uint32_t shift = state::shift, ctrl = state::left_ctrl, alt = state::left_alt,
                        enhanced = state::enhanced, num_lock = state::num_lock,
                        alt_gr = state::right_alt | state::left_ctrl;

// Rows fill this by position, so the order of the fields matters; `ignored` comes last because its
// default lets nearly every row leave it out.
struct Case {
  const char* what;
  KeyEvent event;
  // In the order they are given; empty when the event gives no key, as for a release or Shift
  // alone.
  std::vector<Key> keys;
  // Tells apart two kinds of empty `keys`: true for a character that has no PC key, such as U+20AC
  // or half a surrogate pair, false for an event that simply types nothing.
  bool ignored = false;
};

using platform_test::show;

// Key-down events only; c is 0 where the console reports no character. Rows for a key let go build
// KeyEvent themselves with false first, among them the Alt release that carries a character typed
// on the keypad.
KeyEvent press(std::uint16_t key, char16_t c, std::uint32_t modifiers = 0) { return KeyEvent{true, key, c, modifiers}; }

// clang-format off
const Case cases[] = {
    {"letter", press('A', u'a'), {ch('a')}},
    {"shifted letter", press('A', u'A', shift), {ch('A')}},
    {"Enter", press(vk::enter, u'\r'), {ch(13)}},
    {"keypad Enter", press(vk::enter, u'\r', enhanced), {ch(13)}},
    {"Ctrl-Enter is 10", press(vk::enter, u'\n', ctrl), {ch(10)}},
    {"Esc is one key", press(vk::escape, u'\x1b'), {ch(27)}},
    {"Backspace", press(vk::back, u'\b'), {ch(8)}},
    {"Tab", press(vk::tab, u'\t'), {ch(9)}},
    {"Shift-Tab", press(vk::tab, u'\t', shift), {two(0x0F)}},
    {"Ctrl-A", press('A', u'\x01', ctrl), {ch(1)}},
    {"Ctrl-2 is NUL, the PC's 0 3", press(vk::digit_2, 0, ctrl), {two(0x03)}},
    {"Up", press(vk::up, 0, enhanced), {two(0x48)}},
    {"Down", press(vk::down, 0, enhanced), {two(0x50)}},
    {"Left", press(vk::left, 0, enhanced), {two(0x4B)}},
    {"Right", press(vk::right, 0, enhanced), {two(0x4D)}},
    {"Ctrl-Left", press(vk::left, 0, enhanced | ctrl), {two(0x73)}},
    {"Ctrl-Right", press(vk::right, 0, enhanced | ctrl), {two(0x74)}},
    {"Alt-Up", press(vk::up, 0, enhanced | alt), {two(0x98)}},
    {"Shift-Up is Up", press(vk::up, 0, enhanced | shift), {two(0x48)}},
    {"Home", press(vk::home, 0, enhanced), {two(0x47)}},
    {"End", press(vk::end, 0, enhanced), {two(0x4F)}},
    {"Ctrl-Home", press(vk::home, 0, enhanced | ctrl), {two(0x77)}},
    {"Ctrl-End", press(vk::end, 0, enhanced | ctrl), {two(0x75)}},
    {"Page Up", press(vk::page_up, 0, enhanced), {two(0x49)}},
    {"Page Down", press(vk::page_down, 0, enhanced), {two(0x51)}},
    {"Ctrl-Page Up", press(vk::page_up, 0, enhanced | ctrl), {two(0x84)}},
    {"Ctrl-Page Down", press(vk::page_down, 0, enhanced | ctrl), {two(0x76)}},
    {"Insert", press(vk::insert, 0, enhanced), {two(0x52)}},
    {"Delete", press(vk::del, 0, enhanced), {two(0x53)}},
    {"Alt-Delete", press(vk::del, 0, enhanced | alt), {two(0xA3)}},
    {"keypad Home, Num Lock off", press(vk::home, 0), {two(0x47)}},
    {"keypad Page Down, Num Lock off", press(vk::page_down, 0), {two(0x51)}},
    {"keypad Delete, Num Lock off", press(vk::del, 0), {two(0x53)}},
    {"keypad 7, Num Lock on", press(0x67, u'7', num_lock), {ch('7')}},
    {"keypad 5, Num Lock off, types nothing", press(vk::clear, 0), {}},
    {"keypad plus", press(0x6B, u'+', num_lock), {ch('+')}},
    {"F1", press(vk::f1, 0), {two(0x3B)}},
    {"F4", press(vk::f1 + 3, 0), {two(0x3E)}},
    {"F5", press(vk::f1 + 4, 0), {two(0x3F)}},
    {"F10", press(vk::f1 + 9, 0), {two(0x44)}},
    {"F11", press(vk::f1 + 10, 0), {two(0x85)}},
    {"F12", press(vk::f12, 0), {two(0x86)}},
    {"Shift-F1", press(vk::f1, 0, shift), {two(0x54)}},
    {"Ctrl-F1", press(vk::f1, 0, ctrl), {two(0x5E)}},
    {"Alt-F1", press(vk::f1, 0, alt), {two(0x68)}},
    {"Shift-F10", press(vk::f1 + 9, 0, shift), {two(0x5D)}},
    {"Ctrl-F6", press(vk::f1 + 5, 0, ctrl), {two(0x63)}},
    {"Alt-F10", press(vk::f1 + 9, 0, alt), {two(0x71)}},
    {"Shift-F12", press(vk::f12, 0, shift), {two(0x88)}},
    {"Ctrl-F11", press(vk::f1 + 10, 0, ctrl), {two(0x89)}},
    {"Alt-F12", press(vk::f12, 0, alt), {two(0x8C)}},
    {"Alt-X", press('X', u'x', alt), {two(0x2D)}},
    {"Alt-Q, Shift does not change it", press('Q', u'Q', alt | shift), {two(0x10)}},
    {"Alt-1", press('1', u'1', alt), {two(0x78)}},
    {"Alt-0", press('0', u'0', alt), {two(0x81)}},
    {"Alt-[", press(0xDB, u'[', alt), {two(0x1A)}},
    {"Alt-Enter", press(vk::enter, u'\r', alt), {two(0x1C)}},
    {"Alt-Backspace", press(vk::back, u'\b', alt), {two(0x0E)}},
    {"Alt-Space is a blank", press(vk::space, u' ', alt), {ch(' ')}},
    {"Ctrl-Alt-letter, no character: Alt's code", press('S', 0, ctrl | alt), {two(0x1F)}},
    {"Polish letter", press('A', u'\u0105'), {ch(0xA5)}},
    {"Polish capital", press('Z', u'\u017B', shift), {ch(0xBD)}},
    {"AltGr letter is the letter", press('L', u'\u0142', alt_gr), {ch(0x88)}},
    {"AltGr capital", press('S', u'\u015A', alt_gr | shift), {ch(0x97)}},
    {"Alt with keypad digits: the character when Alt is let go", KeyEvent{false, vk::menu, u'\u00F3', 0}, {ch(0xA2)}},
    {"a release", KeyEvent{false, 'A', u'a', 0}, {}},
    {"Shift alone", press(vk::shift, 0, shift), {}},
    {"Ctrl alone", press(vk::control, 0, ctrl), {}},
    {"a character code page 852 lacks", press('E', u'\u20AC', alt_gr), {}, true},
    {"half of a character beyond the BMP", press(0, u'\xD83D'), {}, true},
};
// clang-format on

class WindowsKeyTable : public ::testing::TestWithParam<Case> {};

TEST_P(WindowsKeyTable, GivesThePcKeys) {
  const Case& c = GetParam();
  const KeyDecoder::Step step = map_key_event(c.event);
  // Only the first `count` entries belong to this event, so the rest of step.keys must stay out of
  // the comparison; a count of 0 gives the empty list that {} expects.
  std::vector<Key> keys(step.keys, step.keys + step.count);
  // Compared as text, so that a failure prints both key lists in readable form.
  EXPECT_EQ(show(keys), show(c.keys)) << c.what;
  // The key lists alone can't show this: a release and an unmappable character both leave them
  // empty.
  EXPECT_EQ(step.ignored, c.ignored) << c.what;
}

// Tests are numbered by row from 0, so "shifted letter" is
// Events/WindowsKeyTable.GivesThePcKeys/1; a row put in the middle renumbers those after it, which
// is why failures also print `what`.
INSTANTIATE_TEST_SUITE_P(Events, WindowsKeyTable, ::testing::ValuesIn(cases));

}  // namespace
}  // namespace platform::windows_keys

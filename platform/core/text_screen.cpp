// The text screen model: scrolling by moving the ring's top, clearing, the
// lines that scrolled off by number, and its lines as text for tests.
#include "platform/core/text_screen.hpp"

#include <algorithm>

namespace platform {

void TextScreen::write_fill(std::size_t row) const {
  rows_[row].fill(fills_[row].cell);
  fills_[row].pending = false;
}

void TextScreen::scroll_up_filled(std::uint64_t count, Cell fill, std::uint8_t attr) {
  if (count == 0) return;
  // The records the bottom line passes through, in order round the ring;
  // lines that go round the whole ring fall out of it again unread, so only
  // the last ring_lines of them need their fill.
  constexpr auto ring = static_cast<std::size_t>(ring_lines);
  const auto noted = static_cast<std::size_t>(std::min<std::uint64_t>(count, ring));
  const auto first =
      static_cast<std::size_t>((static_cast<std::uint64_t>(top_) + (lines - 1) + (count - noted)) & ring_mask);
  const std::size_t before_wrap = std::min(noted, ring - first);
  std::fill_n(fills_.begin() + static_cast<std::ptrdiff_t>(first), before_wrap, Fill{fill, true});
  std::fill_n(fills_.begin(), noted - before_wrap, Fill{fill, true});
  top_ = static_cast<int>((static_cast<std::uint64_t>(top_) + count) & ring_mask);
  fill_line(lines - 1, Cell{' ', attr});
  scrolls_ += count;
}

void TextScreen::clear(std::uint8_t attr) {
  // Only the screen's lines: those behind it are no longer held, and each
  // line is blanked anew when a scroll brings it back.
  for (int y = 0; y < lines; ++y) fill_line(y, Cell{' ', attr});
  held_from_ = scrolls_;
  cursor_x = 0;
  cursor_y = 0;
  ++clears_;
}

std::uint64_t TextScreen::oldest_held() const {
  const std::uint64_t kept = scrolls_ > static_cast<std::uint64_t>(history) ? scrolls_ - history : 0;
  return std::max(kept, held_from_);
}

const Cell* TextScreen::numbered_line(std::uint64_t n) const {
  if (n >= scrolls_ + lines || n < oldest_held()) return nullptr;
  // Negative y reaches back into the ring behind the top.
  return line(static_cast<int>(static_cast<std::int64_t>(n) - static_cast<std::int64_t>(scrolls_)));
}

std::string TextScreen::raw_text(int y) const {
  std::string s(columns, ' ');
  const Cell* l = line(y);
  for (int x = 0; x < columns; ++x) s[static_cast<std::size_t>(x)] = static_cast<char>(l[x].ch);
  return s;
}

std::string TextScreen::text(int y) const {
  std::string s = raw_text(y);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

}  // namespace platform

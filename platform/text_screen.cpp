// The text screen model: scrolling by moving the ring's top, clearing, and
// its lines as text for tests.
#include "platform/text_screen.hpp"

namespace platform {

void TextScreen::scroll_up(std::uint8_t attr) {
  Cell* gone = line(0);
  for (int x = 0; x < columns; ++x) gone[x] = Cell{' ', attr};
  top_ = top_ + 1 == lines ? 0 : top_ + 1;  // the old top line is now the bottom
  ++scrolls_;
}

void TextScreen::clear(std::uint8_t attr) {
  for (auto& row : rows_) row.fill(Cell{' ', attr});
  top_ = 0;
  cursor_x = 0;
  cursor_y = 0;
  ++clears_;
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

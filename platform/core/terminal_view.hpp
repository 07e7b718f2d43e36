// The terminal as a view of the screen model.
//
// The view paints the model's cells onto the terminal's normal screen with
// cursor addressing, so the terminal's own wrap rules never come into play and
// the output stays on the screen after the program ends. It keeps a shadow of
// what the terminal shows and sends only the differences. When the model has
// scrolled, the terminal scrolls too (line feeds on its last row), so a scroll
// costs a line of bytes, not a screen, and the lines leaving the top go into
// the terminal's scrollback as they would from a console scrolling line by
// line.
// It only builds bytes; writing them is the console's business, so frames can
// be checked against any terminal size without a terminal.
//
// Which model lines are shown: all 25 at the top left of a terminal that has
// them; on a shorter terminal (the common 80x24) the lines that keep the
// cursor's line and those above it in view. Columns past the terminal's width
// are clipped. Nothing is ever written past the last row or column.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/codeset.hpp"
#include "platform/core/text_screen.hpp"

namespace platform {

// A terminal's size; the defaults, 80x24, are taken for one that cannot tell.
struct TerminalSize {
  int columns = 80;
  int lines = 24;
  bool operator==(const TerminalSize&) const = default;
};

class TerminalView {
 public:
  explicit TerminalView(TerminalCharset charset) : charset_(std::move(charset)) {}

  // Appends to `frame` what brings the terminal, of `size`, from what this
  // view drew last to showing `model`, with the cursor where the model's is.
  // Appends nothing when the terminal already shows it.
  void draw(const TextScreen& model, TerminalSize size, std::string& frame);

  // The terminal's contents are unknown about the last frame (at start,
  // after a resize, after a stop the program did not see): the next draw
  // paints every cell. The first frame clears the terminal; every later one
  // erases it row by row, so that a repaint adds nothing to the terminal's
  // scrollback. When the window has grown taller, the lines the terminal
  // took back from its scrollback onto the screen go back there first, so
  // the repaint covers none of them.
  void invalidate() { shadow_valid_ = false; }

  // Back from a suspension, whose stop sequence took the frame off the
  // screen: the terminal shows what the shell wrote there meanwhile, with
  // its cursor below that. The next draw first sends everything above the
  // cursor into the scrollback (the shell's lines, and any the terminal took
  // back from there when the window grew), then paints every cell.
  void resume() {
    shadow_valid_ = false;
    resumed_ = true;
  }

  // The terminal's scrollback keeps only the last `lines` lines (0: as many
  // as come): a frame sends no more than those, since any before them would
  // be pushed out of it by the ones after.
  void keep_scrollback(std::uint64_t lines) { scrollback_ = lines; }

  // The bell sounds with the next frame (once, however often it was rung).
  void ring_bell() { bell_pending_ = true; }

  // Appends what hands the terminal back to the shell after the last frame:
  // the cursor at the model's cursor, or below the model's content when there
  // is some below it, and the terminal's default colours.
  void leave(const TextScreen& model, std::string& frame);

  // Where leave() puts the cursor for `model`: its row on the terminal (the
  // row below the last one when the shell is to continue under it) and its
  // column, 0 when the shell starts a line of its own.
  struct ShellCursor {
    int row, column;
  };
  ShellCursor shell_cursor(const TextScreen& model) const;

  // Sent with every full repaint: the terminal's application keypad mode, in
  // which the keypad's Enter, digits and operators send sequences of their
  // own (ESC O M, ESC O p..y, ...) that the key decoder tells from Ctrl-J and
  // the main keys, as the PC keyboard's keypad gives Enter and characters.
  static std::string_view keypad_sequence() { return "\x1b="; }

  // What undoes anything a frame, whole or cut short, may leave set
  // (colours, a hidden cursor, the keypad mode); safe to write at any moment.
  static std::string_view reset_sequence() { return "\x1b[0m\x1b[?25h\x1b>"; }

  // What a suspension writes: the reset, and the frame taken off the screen
  // (its 25 rows deleted from the top, which puts nothing into the
  // scrollback), so that the shell writes from the top left and whatever it
  // writes can never push the frame's lines into the scrollback, where they
  // would stand twice once the program continues and shows them again.
  static std::string_view stop_sequence() { return "\x1b[0m\x1b[?25h\x1b>\x1b[H\x1b[25M"; }

 private:
  int first_model_line(const TextScreen& model, TerminalSize size) const;
  void move_to(int row, int column, std::string& frame);
  void move_along(int row, int column, const Cell* shown, std::string& frame);
  void set_attribute(std::uint8_t attr, std::string& frame);
  void put_glyph(std::uint8_t ch, std::string& frame);
  void paint_row(int row, const Cell* want, int columns, std::string& frame);
  void feed_lines(int n, int rows, std::string& frame);
  void erase_rows(std::string& frame);
  void give_back_pulled_rows(int lines, int above, std::string& frame);

  void scroll_terminal(const TextScreen& model, std::uint64_t from, std::uint64_t to, int rows, int columns,
                       std::string& frame);

  TerminalCharset charset_;
  Cell shadow_[TextScreen::lines][TextScreen::columns];
  bool shadow_valid_ = false;
  bool painted_ = false;  // a first frame was drawn
  bool resumed_ = false;  // see resume
  TerminalSize size_;
  // The terminal's cursor and colours as the frames left them; -1: unknown.
  int row_ = -1, column_ = -1;
  int attr_ = -1;
  bool bell_pending_ = false;
  std::uint64_t scrollback_ = 0;  // see keep_scrollback
  // The model's line number at the terminal's top row, and the model's clear
  // count, as of the last frame.
  std::uint64_t top_ = 0;
  std::uint64_t clears_seen_ = 0;
};

}  // namespace platform

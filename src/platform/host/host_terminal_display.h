// The display on the terminal, driven with ANSI/VT escape sequences: the
// text window scrolls as the terminal's own scroll region, which is the
// whole screen again at every flush; the cursor shape is set with DECSCUSR,
// and each byte is shown as its glyph in the PC's character set, written as
// UTF-8.
//
// The terminal's cursor is followed as far as the output tells, so that
// text written where the cursor already stands needs no positioning; the
// cursor the console asks for is placed, and its shape set, only at flush.
#pragma once

#include <optional>

#include "platform/display.h"

namespace routecut {

class HostTerminal;

class HostTerminalDisplay : public Display {
 public:
  explicit HostTerminalDisplay(HostTerminal& terminal);

  // The size from the terminal (80 x 25 when it does not say) and the
  // cursor it reports (row R, column 1 when it does not answer).
  ScreenStart start_output() override;
  void put_characters(int row, int column, std::span<const std::uint8_t> bytes) override;
  void scroll_up(int top, int bottom) override;
  void clear_rows(int top, int bottom) override;
  void set_cursor(CursorPosition position) override { wanted_cursor_ = position; }
  void set_cursor_shape(CursorShape shape) override { wanted_shape_ = shape; }
  void flush() override;

 private:
  void move_to(int row, int column);
  void show_shape();
  void give_back_whole_screen();

  HostTerminal& terminal_;
  int columns_ = 80;
  // Where the terminal's cursor stands; 0 when not known. After the last
  // column of a row is written, the terminal waits to wrap: any further
  // output is positioned first.
  int row_ = 0;
  int column_ = 0;
  bool wrap_pending_ = false;
  // The scroll region set on the terminal; 0 while it is the whole screen.
  int region_top_ = 0;
  int region_bottom_ = 0;
  std::optional<CursorPosition> wanted_cursor_;
  std::optional<CursorShape> wanted_shape_;
  // The shape last set on the terminal; nothing while it is the terminal's own.
  std::optional<CursorShape> shown_shape_;
  bool hidden_ = false;
};

}  // namespace routecut

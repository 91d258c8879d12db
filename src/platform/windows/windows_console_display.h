// The display on the console's screen buffer, drawn through the console API:
// the rows are those of the console's window, each byte is shown as its glyph
// in the PC's character set in light grey on black, the text window scrolls
// within the buffer, and the cursor's shape is its size and visibility. The
// cursor the console asks for is placed, and its shape set, only at flush.
#pragma once

#include <optional>

#include "platform/display.h"

namespace routecut {

class WindowsConsole;

class WindowsConsoleDisplay : public Display {
 public:
  explicit WindowsConsoleDisplay(WindowsConsole& console) : console_(console) {}

  // The size of the console's window (80 x 25 when there is none) and the
  // cursor within it.
  ScreenStart start_output() override;
  void put_characters(int row, int column, std::span<const std::uint8_t> bytes) override;
  void scroll_up(int top, int bottom) override;
  void clear_rows(int top, int bottom) override;
  void set_cursor(CursorPosition position) override { wanted_cursor_ = position; }
  void set_cursor_shape(CursorShape shape) override { wanted_shape_ = shape; }
  void flush() override;

 private:
  // Where a row and column of the window lie in the screen buffer.
  [[nodiscard]] short buffer_row(int row) const { return static_cast<short>(top_ + row - 1); }
  [[nodiscard]] short buffer_column(int column) const {
    return static_cast<short>(left_ + column - 1);
  }

  WindowsConsole& console_;
  int top_ = 0;
  int left_ = 0;
  int columns_ = 80;
  std::optional<CursorPosition> wanted_cursor_;
  std::optional<CursorShape> wanted_shape_;
  std::optional<CursorShape> shown_shape_;
};

}  // namespace routecut

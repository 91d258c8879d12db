// The display on the console's screen buffer, drawn through the console API:
// the rows are those of the console's window, each byte is shown as its glyph
// in the PC's character set in light grey on black, the text window scrolls
// within the buffer, and the cursor's shape is its size and visibility.
//
// Each console call costs far more than the drawing itself (under Wine, a
// trip to the console's own process and a redraw of the terminal), so the
// window is kept here, row by row, and drawn in one call for all the rows
// changed since the last draw: at flush, and while output goes on at least
// every few milliseconds. The cursor the console asks for is placed, and its
// shape set, only at flush, and only when they changed.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/display.h"

namespace routecut {

class WindowsConsole;

class WindowsConsoleDisplay : public Display {
 public:
  explicit WindowsConsoleDisplay(WindowsConsole& console);

  // The size of the console's window (80 x 25 when there is none), the
  // cursor within it, and what the window shows.
  ScreenStart start_output() override;
  void put_characters(int row, int column, std::span<const std::uint8_t> bytes) override;
  void scroll_up(int top, int bottom) override;
  void clear_rows(int top, int bottom) override;
  void set_cursor(CursorPosition position) override { wanted_cursor_ = position; }
  void set_cursor_shape(CursorShape shape) override { wanted_shape_ = shape; }
  void flush() override;

 private:
  // The cells of a row of the window, 1-based.
  [[nodiscard]] CHAR_INFO* row_cells(int row) {
    return cells_.data() + static_cast<std::size_t>(row_at_[static_cast<std::size_t>(row - 1)]) *
                               static_cast<std::size_t>(columns_);
  }
  void blank(int row);
  void changed(int top, int bottom);
  // Draws the changed rows once the last draw is some milliseconds old.
  void draw_when_due();
  void draw();

  WindowsConsole& console_;
  int top_ = 0;
  int left_ = 0;
  int rows_ = 25;
  int columns_ = 80;
  // The glyph of every byte.
  std::array<wchar_t, 256> glyphs_{};
  // The window's cells, a row after another; row_at_ says which of these
  // rows each row of the window is, so that a scroll moves no cells.
  std::vector<CHAR_INFO> cells_;
  std::vector<int> row_at_;
  // The rows changed since the last draw; 0 when none.
  int changed_top_ = 0;
  int changed_bottom_ = 0;
  std::vector<CHAR_INFO> drawn_;
  ULONGLONG last_draw_ = 0;
  std::optional<CursorPosition> wanted_cursor_;
  std::optional<CursorShape> wanted_shape_;
  std::optional<CursorShape> shown_shape_;
};

}  // namespace routecut

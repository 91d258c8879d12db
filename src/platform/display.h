// The text display as the old system's video services offer it: a grid of
// rows and columns counted from 1, characters in attribute 7 (light grey on
// black), a cursor with a shape, and scrolling of a window of rows.
#pragma once

#include <cstdint>
#include <span>

namespace routecut {

struct CursorPosition {
  int row = 1;
  int column = 1;

  friend bool operator==(const CursorPosition&, const CursorPosition&) = default;
};

enum class CursorShape : std::uint8_t { hidden, overwrite, insert };

// What the video services report when screen output starts.
struct ScreenStart {
  int rows = 25;
  int columns = 80;
  CursorPosition cursor;
};

class Display {
 public:
  Display() = default;
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;
  virtual ~Display() = default;

  // The mode's size and the cursor as the system left it; asked once, when
  // screen output starts.
  virtual ScreenStart start_output() = 0;

  // Puts the glyphs of these bytes, in attribute 7, at a row from a column
  // on; they fit in the row.
  virtual void put_characters(int row, int column, std::span<const std::uint8_t> bytes) = 0;
  // Moves rows top + 1 .. bottom up by one; row bottom becomes blank.
  virtual void scroll_up(int top, int bottom) = 0;
  // Blanks rows top .. bottom.
  virtual void clear_rows(int top, int bottom) = 0;
  virtual void set_cursor(CursorPosition position) = 0;
  virtual void set_cursor_shape(CursorShape shape) = 0;
  // Everything drawn so far reaches the screen.
  virtual void flush() = 0;
};

}  // namespace routecut

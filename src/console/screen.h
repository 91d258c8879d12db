// The screen in console mode: a text window of rows 1 to R - 1 and all W
// columns, a cursor whose column may be W + 1 (the row is full and the next
// character goes to the next row), scrolling of the window at its last row,
// and the control bytes that move the cursor instead of being shown. Row R
// lies outside the window; only the function-key label line is drawn there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/display.h"

namespace routecut {

class Dos;

class Screen {
 public:
  Screen(Dos& dos, Display& display);

  // Shows the text at the cursor: glyphs, wrapping at the right edge, and
  // the control bytes 7, 9 to 13 and 28 to 31 acting on the cursor.
  void write(std::string_view text);
  // Column 1 of the next row; the window scrolls up at its last row.
  void new_line();

  [[nodiscard]] int width();
  // The columns already used on the cursor's row.
  [[nodiscard]] int used_columns();

  // Moves the cursor back over that many character positions; from column 1
  // it goes to the last column of the row above.
  void step_back(std::size_t positions);
  // Where the cursor rests while a key is awaited: never beyond the right
  // edge, so a full row sends it to the start of the next one.
  void rest_cursor();
  void set_cursor_shape(CursorShape shape);
  // Shows or hides the function-key label line on row R.
  void switch_key_line();

  // Everything shown so far reaches the screen.
  void flush();

 private:
  void start();
  void start_once() {
    if (!started_) start();
  }
  void put_glyphs(const std::uint8_t* bytes, std::size_t count);
  void act_on_control(std::uint8_t byte);
  void tab();
  void wrap_if_full();
  void show_cursor();

  Dos& dos_;
  Display& display_;
  bool started_ = false;
  int rows_ = 25;
  int columns_ = 80;
  int row_ = 1;
  int column_ = 1;
  // The system left the cursor on row R: the window scrolls once just
  // before the first character is shown.
  bool scroll_before_first_character_ = false;
  bool key_line_shown_ = false;
};

}  // namespace routecut

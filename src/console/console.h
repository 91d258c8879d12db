// The console: where the notice lines, the prompt, the reply and every
// reduced item are shown.
//
// In console mode the screen is driven directly (a text window with
// wrapping and scrolling), and the printer echo gets every byte first. With
// standard output redirected, every byte goes to the system's standard
// output instead; the screen, when there is one, is then used only by the
// line editor.
#pragma once

#include <optional>
#include <string_view>

#include "console/printer_echo.h"
#include "console/redirected_output.h"
#include "console/screen.h"

namespace routecut {

class Display;
class Dos;
class Printer;

class Console {
 public:
  // The display shows console mode and the editing of a reply typed at the
  // keyboard; without one, nothing is shown on a screen.
  Console(Dos& dos, Display* display, Printer* printer, bool output_redirected);

  // Shows the text at the cursor, with no line end.
  void console_write(std::string_view text);
  // Moves to the start of the next row.
  void console_new_line();
  // Shows the text on a row of its own when it does not fit on the current
  // one, then ends the line.
  void show_line(std::string_view text) {
    // Standard output redirected at the start of a line, as for every item:
    // there is no room to test.
    if (output_redirected_ && redirected_.used_columns() == 0) [[likely]] {
      redirected_.write_line(text);
      return;
    }
    show_line_after_room_test(text);
  }

  // Writes the text where console_write sends it, less the screen: to
  // standard output when it is redirected, and to the printer when the echo
  // is on.
  void write_past_screen(std::string_view text);

  [[nodiscard]] bool output_redirected() const { return output_redirected_; }
  // The screen, or null when there is no display.
  [[nodiscard]] Screen* screen() { return screen_ ? &*screen_ : nullptr; }
  // Everything shown so far reaches the screen.
  void flush();

 private:
  // show_line, testing the room on the current row first.
  void show_line_after_room_test(std::string_view text);

  bool output_redirected_;
  std::optional<Screen> screen_;
  PrinterEcho printer_echo_;
  RedirectedOutput redirected_;
};

}  // namespace routecut

// The console: where the notice lines, the prompt, the reply and every
// reduced item are shown.
//
// With standard output redirected, every byte goes to the system's standard
// output, line ends as CR LF, with a column kept for the room test of
// show_line.
#pragma once

#include <cstdint>
#include <string_view>

namespace routecut {

class Dos;

class Console {
 public:
  Console(Dos& dos, bool output_redirected);

  // Shows the text at the cursor, with no line end.
  void console_write(std::string_view text);
  // Moves to the start of the next row.
  void console_new_line();
  // Shows the text on a row of its own when it does not fit on the current
  // one, then ends the line.
  void show_line(std::string_view text);

  [[nodiscard]] bool output_redirected() const { return output_redirected_; }

 private:
  void write_redirected(std::string_view text);

  Dos& dos_;
  bool output_redirected_;
  int width_ = 80;
  int column_ = 1;
};

}  // namespace routecut

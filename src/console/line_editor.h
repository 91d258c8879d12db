// The line editor of the reply: reads keys (or the bytes of redirected
// standard input) up to Enter, edits the reply line with them, and shows the
// line again after each change from the first position that changed.
//
// The editing is shown on the screen unless standard input and standard
// output are both redirected.
#pragma once

#include <cstddef>
#include <string>

#include "console/reply_line.h"
#include "platform/keyboard.h"

namespace routecut {

class Console;
class Dos;
class Screen;

class LineEditor {
 public:
  // The keyboard is used when standard input is not redirected; without
  // one, the bytes of standard input stand for the keys.
  LineEditor(Dos& dos, Console& console, Keyboard* keyboard, bool input_redirected);

  // Edits a new reply line up to Enter and returns it. A break stops the
  // program; redirected standard input that ends first raises 62.
  std::string edit();

  // The line end after the reply: console_new_line, and when standard output
  // is redirected and standard input is the console, on the screen as well.
  void reply_new_line();

 private:
  std::optional<EditCommand> next_command(ReplyLine& line, bool enhanced);
  std::uint8_t read_redirected_byte();
  Key await_key(ReplyLine& line);
  void show(ReplyLine& line);
  void move_to(const ReplyLine& line, std::size_t index);
  void sound_bells(ReplyLine& line);
  void finish(const ReplyLine& line, EditCommand command);

  Dos& dos_;
  Console& console_;
  Keyboard* keyboard_;
  // Where the editing is shown; null when it is not shown.
  Screen* screen_;
  // The position in the reply line that the screen cursor stands for.
  std::size_t shown_ = 0;
};

}  // namespace routecut

// The line editor of the reply: reads keys (or the bytes of redirected
// standard input) up to Enter and edits the reply line with them.
#pragma once

#include <string>

#include "console/reply_line.h"

namespace routecut {

class Console;
class Dos;

class LineEditor {
 public:
  LineEditor(Dos& dos, Console& console, bool input_redirected);

  // Edits a new reply line up to Enter and returns it. A break stops the
  // program; redirected standard input that ends first raises 62.
  std::string edit();

 private:
  std::uint8_t read_redirected_byte();
  void sound_bells(ReplyLine& line);
  void finish(const ReplyLine& line);

  Dos& dos_;
  Console& console_;
  bool input_redirected_;
};

}  // namespace routecut

// The program's question: the prompt, a question mark and a blank, a reply
// edited up to Enter, and the value of the one item that the reply must be.
#pragma once

#include "strings/string_value.h"

namespace routecut {

class Console;
class LineEditor;

class Prompt {
 public:
  Prompt(StringStore& store, Console& console, LineEditor& editor);

  // Asks until a reply forms exactly one item, and returns its value.
  [[nodiscard]] StringValue ask(std::string_view prompt);

 private:
  void refuse();

  StringStore& store_;
  Console& console_;
  LineEditor& editor_;
};

}  // namespace routecut

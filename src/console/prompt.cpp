#include "console/prompt.h"

#include <string>

#include "console/console.h"
#include "console/line_editor.h"
#include "errors/message_table.h"
#include "errors/run_time_error.h"
#include "files/item_value.h"

namespace routecut {

Prompt::Prompt(StringStore& store, Console& console, LineEditor& editor)
    : store_(store), console_(console), editor_(editor) {}

StringValue Prompt::ask(std::string_view prompt) {
  for (;;) {
    console_.console_write(prompt);
    console_.console_write("? ");
    const std::string reply = editor_.edit();
    editor_.reply_new_line();
    const ItemValue item = extract_value(reply);
    // The conversion hook: an error while the value is made is shown, and the
    // reply refused, instead of stopping the program.
    try {
      StringValue value(store_, std::string_view(reply).substr(item.start, item.length));
      if (item.nothing_follows) return value;
    } catch (const RunTimeError& failure) {
      console_.console_new_line();
      console_.console_write(error_text(failure.number()));
    }
    refuse();
  }
}

void Prompt::refuse() {
  console_.console_new_line();
  console_.console_write(message_text(MessageFamily::console, console_text::kRedoFromStart));
  console_.console_new_line();
}

}  // namespace routecut

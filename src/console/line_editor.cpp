#include "console/line_editor.h"

#include "console/console.h"
#include "errors/run_time_error.h"
#include "errors/stops.h"
#include "platform/dos.h"

namespace routecut {

namespace {
constexpr std::uint8_t kBell = 0x07;
}  // namespace

LineEditor::LineEditor(Dos& dos, Console& console, bool input_redirected)
    : dos_(dos), console_(console), input_redirected_(input_redirected) {}

std::string LineEditor::edit() {
  ReplyLine line;
  for (;;) {
    const std::uint8_t byte = read_redirected_byte();
    const std::optional<EditCommand> command = control_byte_command(byte);
    if (!command) {
      line.add_pending(byte);
    } else {
      line.apply(*command);
      if (*command == EditCommand::enter || *command == EditCommand::break_editing) {
        sound_bells(line);
        finish(line);
        if (*command == EditCommand::break_editing) stop_on_break();
        return std::string(line.text());
      }
    }
    sound_bells(line);
  }
}

// Standard input is read one byte at a time; when the system delivers none,
// the reply can never end.
std::uint8_t LineEditor::read_redirected_byte() {
  std::uint8_t byte = 0;
  const DosResult result = dos_.read(kStandardInput, {&byte, 1});
  if (result.failed() || result.value == 0) raise_error(error::kInputPastEndOfFile);
  return byte;
}

void LineEditor::sound_bells(ReplyLine& line) {
  for (int bells = line.take_bells(); bells > 0; --bells) dos_.direct_console_output(kBell);
}

// The reply reaches standard output after the prompt: first what stands from
// the cursor to its end, as the editor shows the reply to its end, then the
// whole reply.
void LineEditor::finish(const ReplyLine& line) {
  console_.console_write(line.text().substr(line.cursor()));
  console_.console_write(line.text());
}

}  // namespace routecut

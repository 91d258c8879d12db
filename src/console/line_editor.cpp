#include "console/line_editor.h"

#include <string_view>

#include "console/console.h"
#include "errors/break_check.h"
#include "errors/run_time_error.h"
#include "errors/stops.h"
#include "platform/dos.h"

namespace routecut {
namespace {

constexpr std::uint8_t kBell = 0x07;

// The keyboard delivers every key to the editor while it runs, also when
// the editor ends by a break or an error.
class LineInput {
 public:
  explicit LineInput(Keyboard* keyboard) : keyboard_(keyboard) {
    if (keyboard_ != nullptr) keyboard_->begin_line_input();
  }
  LineInput(const LineInput&) = delete;
  LineInput& operator=(const LineInput&) = delete;
  ~LineInput() {
    if (keyboard_ != nullptr) keyboard_->end_line_input();
  }

 private:
  Keyboard* keyboard_;
};

}  // namespace

LineEditor::LineEditor(Dos& dos, Console& console, Keyboard* keyboard, bool input_redirected)
    : dos_(dos),
      console_(console),
      keyboard_(input_redirected ? nullptr : keyboard),
      screen_(input_redirected && console.output_redirected() ? nullptr : console.screen()) {}

std::string LineEditor::edit() {
  const LineInput line_input(keyboard_);
  const bool enhanced = keyboard_ != nullptr && keyboard_->enhanced();
  ReplyLine line;
  shown_ = 0;
  for (;;) {
    const std::optional<EditCommand> command = next_command(line, enhanced);
    if (command) {
      line.apply(*command);
      if (*command == EditCommand::key_line_switch && screen_ != nullptr) {
        screen_->switch_key_line();
      }
    }
    sound_bells(line);
    show(line);
    if (command == EditCommand::enter || command == EditCommand::break_editing) {
      finish(line, *command);
      return std::string(line.text());
    }
  }
}

// The command of the next key; an ordinary byte is added to the pending
// bytes instead.
std::optional<EditCommand> LineEditor::next_command(ReplyLine& line, bool enhanced) {
  if (keyboard_ == nullptr) {
    const std::uint8_t byte = read_redirected_byte();
    const std::optional<EditCommand> command = control_byte_command(byte);
    if (!command) line.add_pending(byte);
    return command;
  }
  const Key key = await_key(line);
  const std::optional<EditCommand> command = key_command(key, enhanced);
  if (!command) line.add_pending(key.character);
  return command;
}

// Standard input is read one byte at a time; when the system delivers none,
// the reply can never end. Each byte is a key, so the keyboard's requests are
// acted on between two of them, and a break that ended the read stops the
// program as a break.
std::uint8_t LineEditor::read_redirected_byte() {
  std::uint8_t byte = 0;
  const DosResult result = dos_.read(kStandardInput, {&byte, 1});
  check_break();
  if (result.failed() || result.value == 0) raise_error(error::kInputPastEndOfFile);
  return byte;
}

// Typed bytes wait while further keys are already waiting, so that type-ahead
// goes into the line, and is shown, as one batch. While the editor waits, the
// cursor is shown in the shape of the mode and the keyboard's control
// requests are acted on.
Key LineEditor::await_key(ReplyLine& line) {
  if (line.has_pending() && !keyboard_->key_waiting()) {
    line.put_pending();
    sound_bells(line);
    show(line);
  }
  if (!keyboard_->key_waiting()) {
    if (screen_ != nullptr) {
      screen_->set_cursor_shape(line.insert_mode() ? CursorShape::insert : CursorShape::overwrite);
      screen_->flush();
    }
    check_break();
    while (!keyboard_->key_waiting()) {
      keyboard_->idle();
      check_break();
    }
  }
  if (screen_ != nullptr) screen_->set_cursor_shape(CursorShape::hidden);
  return *keyboard_->take_key();
}

// The line is shown again from the first position that changed, with blanks
// over what it lost; then the screen cursor goes to the reply's cursor.
void LineEditor::show(ReplyLine& line) {
  const ReplyLine::Change change = line.take_change();
  if (screen_ == nullptr) return;
  if (change.changed) {
    move_to(line, change.from);
    screen_->write(line.text().substr(change.from));
    shown_ = line.text().size();
    if (change.lost > 0) {
      screen_->write(std::string(change.lost, ' '));
      shown_ += change.lost;
    }
  }
  move_to(line, line.cursor());
  screen_->rest_cursor();
}

// Backwards the screen cursor steps back over the positions; forwards the
// bytes between are shown again, so that wrapping and scrolling follow them.
void LineEditor::move_to(const ReplyLine& line, std::size_t index) {
  if (index < shown_) {
    screen_->step_back(shown_ - index);
  } else if (index > shown_) {
    screen_->write(line.text().substr(shown_, index - shown_));
  }
  shown_ = index;
}

void LineEditor::sound_bells(ReplyLine& line) {
  const int bells = line.take_bells();
  if (bells == 0) return;
  console_.flush();
  for (int bell = 0; bell < bells; ++bell) dos_.direct_console_output(kBell);
}

// With standard output the console and no printer echo, the reply stays on
// the screen as it is. Otherwise it is shown to its end and reaches standard
// output (or the printer): first what stands from the cursor to its end,
// then the whole reply. A break shows the reply to its end in any case.
void LineEditor::finish(const ReplyLine& line, EditCommand command) {
  const bool past_screen = console_.output_redirected() || keyboard_control().printer_echo();
  if (screen_ != nullptr) {
    if (past_screen || command == EditCommand::break_editing) {
      move_to(line, line.text().size());
      screen_->rest_cursor();
    }
    screen_->set_cursor_shape(CursorShape::overwrite);
  }
  if (past_screen) {
    console_.write_past_screen(line.text().substr(line.cursor()));
    console_.write_past_screen(line.text());
  }
  if (command == EditCommand::break_editing) {
    console_.flush();
    stop_on_break();
  }
}

void LineEditor::reply_new_line() {
  console_.console_new_line();
  if (console_.output_redirected() && screen_ != nullptr) {
    screen_->new_line();
  }
}

}  // namespace routecut

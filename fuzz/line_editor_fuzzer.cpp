// The line editor over any key stream, typed in batches with pauses between
// them: the edit ends (by Enter, or by a break once the keys are used up)
// with a reply of at most 255 bytes, and after Enter the screen shows the
// reply after the prompt when it is plain text on one row.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/line_editor.h"
#include "console/reply_line.h"
#include "errors/break_check.h"
#include "errors/stops.h"
#include "finding.h"
#include "platform/simulated/simulated_display.h"
#include "platform/simulated/simulated_keyboard.h"
#include "platform/simulated/simulated_printer.h"
#include "testing/recording_dos.h"

namespace {

using routecut::fuzzing::finding;

constexpr std::string_view kPrompt = "? ";
constexpr std::uint8_t kGap = 0xFF;  // a pause in the typing
constexpr int kRows = 25;
constexpr int kColumns = 80;

bool plain_text(std::string_view text) {
  for (const char c : text) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

}  // namespace

// Each key is two bytes, its character code and its scan code; a character
// code of 0xFF with scan code 0xFF is a pause instead. The first byte picks
// the keyboard's kind and the shift state held throughout.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  routecut::keyboard_control().reset();
  routecut::SimulatedKeyboard keyboard((data[0] & 1) != 0);
  keyboard.set_shift(static_cast<std::uint8_t>(data[0] >> 1));
  for (std::size_t i = 1; i + 1 < size; i += 2) {
    if (data[i] == kGap && data[i + 1] == kGap) {
      keyboard.later();
    } else {
      keyboard.press({data[i], data[i + 1]});
    }
  }
  keyboard.close_at_end();

  routecut::RecordingDos dos;
  routecut::SimulatedDisplay display(kRows, kColumns);
  routecut::SimulatedPrinter printer;
  routecut::Console console(dos, &display, &printer, false);
  routecut::LineEditor editor(dos, console, &keyboard, false);
  console.console_write(kPrompt);
  std::optional<std::string> reply;
  try {
    reply = editor.edit();
  } catch (const routecut::BreakStop&) {
  }
  routecut::keyboard_control().reset();
  if (!reply) return 0;
  if (reply->size() > routecut::kMaxReplyLength) finding("a reply of more than 255 bytes");
  if (plain_text(*reply) && kPrompt.size() + reply->size() < kColumns) {
    // A trimmed row does not show the blanks at the reply's end.
    std::string shown = std::string(kPrompt) + *reply;
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    if (display.trimmed_row(1) != shown) finding("the screen does not show the reply");
  }
  return 0;
}

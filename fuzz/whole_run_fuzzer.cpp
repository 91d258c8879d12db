// A whole run on the simulated machine: the reply, the table and a small
// tree come from the input. Whatever they are, the run ends with 0 or 255,
// every handle it opened is closed, and the tree changed only as a run may
// change it: at most one rename, whose new name holds the renamed file's
// bytes unchanged, and under the old name at most a byte prefix of the
// prefix list that a plain reading of those bytes gives (its scan and value
// rule are the harness's own), all of that list when the run ended with 0
// and no break.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "errors/break_check.h"
#include "finding.h"
#include "platform/simulated/simulated_display.h"
#include "platform/simulated/simulated_keyboard.h"
#include "platform/simulated/simulated_machine.h"
#include "startup/startup.h"
#include "testing/plain_conversion.h"

namespace {

using routecut::SimulatedMachine;
using routecut::fuzzing::finding;

// Bits of the first byte of the input.
constexpr std::uint8_t kKeyboardInput = 0x01;  // the reply is typed, not redirected
constexpr std::uint8_t kConsoleOutput = 0x02;
constexpr std::uint8_t kLittleSpace = 0x04;  // the drive's free bytes: the second byte times 8
constexpr std::uint8_t kOldBackup = 0x08;    // a backup of an earlier run is there
constexpr std::uint8_t kInWork = 0x10;       // the current directory is \WORK
constexpr std::uint16_t kRedirected = 0;

bool starts_with(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

// Types the reply: each byte a key of that character code; 0x00 and 0xE0
// take the next byte as the scan code of an extended key.
void type_reply(routecut::SimulatedKeyboard& keyboard, std::string_view reply) {
  for (std::size_t i = 0; i < reply.size(); ++i) {
    const auto character = static_cast<std::uint8_t>(reply[i]);
    std::uint8_t scan = 0;
    if ((character == 0x00 || character == routecut::kEnhancedKeyPrefix) && i + 1 < reply.size()) {
      scan = static_cast<std::uint8_t>(reply[++i]);
    }
    keyboard.press({character, scan});
  }
}

// Whether the run was stopped by a break: its report is on the screen (a
// reduced item that reads the same only makes the check weaker).
bool break_shown(const SimulatedMachine& machine,
                 const std::optional<routecut::SimulatedDisplay>& display) {
  constexpr std::string_view kBreak = "*Break*";
  if (machine.standard_output().find(kBreak) != std::string::npos) return true;
  if (!display) return false;
  for (const std::string& row : display->trimmed_rows()) {
    if (row.find(kBreak) != std::string::npos) return true;
  }
  return false;
}

// `completed`: the run ended with 0 and no break, so the table was read to its end.
void check_tree(const std::map<std::string, std::string>& before, const SimulatedMachine& machine,
                bool completed) {
  std::map<std::string, std::string> after = machine.files();
  if (machine.renames().size() > 1) finding("more than one rename");
  if (!machine.renames().empty()) {
    const routecut::SimulatedRename& rename = machine.renames().front();
    const auto table = before.find(rename.from);
    if (table == before.end()) finding("a rename of something that was no file");
    const auto backup = after.find(rename.to);
    if (backup == after.end() || backup->second != table->second) finding("backup differs");
    const auto list = after.find(rename.from);
    const routecut::testing::PlainReading plain = routecut::testing::read_plainly(table->second);
    const std::string full = routecut::testing::plain_prefix_list(plain);
    if (list != after.end()) {
      if (!starts_with(full, list->second)) finding("prefix list not a prefix of the plain one");
      if (completed && list->second != full) finding("a completed run left the prefix list short");
      after.erase(list);
    } else if (completed) {
      finding("a completed run left no prefix list");
    }
    if (completed && plain.error) finding("a run completed where the plain reading fails");
    after.erase(backup);
    std::map<std::string, std::string> expected = before;
    expected.erase(rename.from);
    expected.erase(rename.to);  // an old backup of that name would have stopped the rename
    if (before.count(rename.to) != 0) finding("a rename replaced a file");
    if (after != expected) finding("a file other than the table and its backup changed");
  } else {
    if (after != before) finding("the tree changed without a rename");
    if (completed) finding("a run ended with 0 and no break, and renamed nothing");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t flags = data[0];
  const std::uint8_t space = data[1];
  const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::size_t reply_end = rest.find('\r');
  const std::string_view reply =
      rest.substr(0, reply_end == std::string_view::npos ? rest.size() : reply_end + 1);
  const std::string_view table = rest.substr(reply.size());

  routecut::keyboard_control().reset();
  SimulatedMachine machine;
  machine.add_file("C:\\ROUTES.TXT", table);
  machine.add_file("C:\\WORK\\ROUTES.TXT", table);
  machine.add_file("C:\\OTHER.TXT", "*> 10.9.0.0/16 x,\"*> q\"\r\n");
  machine.add_directory("C:\\SUB");
  if ((flags & kOldBackup) != 0) machine.add_file("C:\\ROUTES.TX_", "old");
  if ((flags & kInWork) != 0) machine.set_current_directory('C', "WORK");
  if ((flags & kLittleSpace) != 0) machine.set_free_space('C', space * 8U);

  routecut::SimulatedKeyboard keyboard;
  std::optional<routecut::SimulatedDisplay> display;
  if ((flags & kKeyboardInput) != 0) {
    type_reply(keyboard, reply);
    keyboard.close_at_end();
  } else {
    machine.set_device_information(routecut::kStandardInput, kRedirected);
    machine.set_standard_input(reply);
  }
  if ((flags & kConsoleOutput) != 0) {
    display.emplace(25, 80);
  } else {
    machine.set_device_information(routecut::kStandardOutput, kRedirected);
  }
  const std::map<std::string, std::string> before = machine.files();

  const std::uint8_t exit_code =
      routecut::run_program({machine,
                             (flags & kKeyboardInput) != 0 ? &keyboard : nullptr,
                             {},
                             display ? &*display : nullptr,
                             nullptr});
  routecut::keyboard_control().reset();

  if (exit_code != 0 && exit_code != 255) finding("an exit code other than 0 or 255");
  if (machine.open_handle_count() != routecut::kFirstFileHandle) {
    finding("a handle left open");
  }
  if (machine.directories().size() != 3) finding("a directory made or lost");
  check_tree(before, machine, exit_code == 0 && !break_shown(machine, display));
  return 0;
}

#include "console/edit_keys.h"

namespace routecut {
namespace {

// Scan codes of the extended keys that do something.
namespace scan {
constexpr std::uint8_t kF1 = 0x3B;
constexpr std::uint8_t kF10 = 0x44;
constexpr std::uint8_t kF11 = 0x85;
constexpr std::uint8_t kF12 = 0x86;
constexpr std::uint8_t kHome = 0x47;
constexpr std::uint8_t kLeft = 0x4B;
constexpr std::uint8_t kRight = 0x4D;
constexpr std::uint8_t kEnd = 0x4F;
constexpr std::uint8_t kIns = 0x52;
constexpr std::uint8_t kDel = 0x53;
constexpr std::uint8_t kCtrlLeft = 0x73;
constexpr std::uint8_t kCtrlRight = 0x74;
constexpr std::uint8_t kCtrlEnd = 0x75;
}  // namespace scan

}  // namespace

std::optional<EditCommand> control_byte_command(std::uint8_t byte) {
  switch (byte) {
    case 0x02: return EditCommand::word_left;
    case 0x03: return EditCommand::break_editing;
    case 0x05: return EditCommand::delete_to_end;
    case 0x06: return EditCommand::word_right;
    case 0x08: return EditCommand::delete_left;
    case 0x09: return EditCommand::tab;
    case 0x0A: return EditCommand::skip;
    case 0x0B: return EditCommand::home;
    case 0x0D: return EditCommand::enter;
    case 0x0E: return EditCommand::end;
    case 0x12: return EditCommand::insert_switch;
    case 0x14: return EditCommand::key_line_switch;
    case 0x15:
    case 0x1B: return EditCommand::delete_line;
    case 0x1C: return EditCommand::right;
    case 0x1D: return EditCommand::left;
    case 0x00:
    case 0x07:
    case 0x0C:
    case 0x1E:
    case 0x1F: return EditCommand::bell;
    default: return std::nullopt;  // 01, 04, 0F, 10, 11, 13, 16 to 1A and every byte from 20 up
  }
}

EditCommand extended_key_command(std::uint8_t scan_code) {
  if ((scan_code >= scan::kF1 && scan_code <= scan::kF10) || scan_code == scan::kF11 ||
      scan_code == scan::kF12) {
    return EditCommand::no_effect;
  }
  switch (scan_code) {
    case scan::kLeft: return EditCommand::left;
    case scan::kRight: return EditCommand::right;
    case scan::kCtrlLeft: return EditCommand::word_left;
    case scan::kCtrlRight: return EditCommand::word_right;
    case scan::kHome: return EditCommand::home;
    case scan::kEnd: return EditCommand::end;
    case scan::kCtrlEnd: return EditCommand::delete_to_end;
    case scan::kIns: return EditCommand::insert_switch;
    case scan::kDel: return EditCommand::delete_at_cursor;
    default: return EditCommand::bell;
  }
}

bool switches_insert_off(EditCommand command) {
  switch (command) {
    case EditCommand::left:
    case EditCommand::right:
    case EditCommand::word_left:
    case EditCommand::word_right:
    case EditCommand::home:
    case EditCommand::end:
    case EditCommand::delete_to_end:
    case EditCommand::delete_line:
    case EditCommand::enter:
    case EditCommand::skip:
    case EditCommand::break_editing: return true;
    default: return false;
  }
}

}  // namespace routecut

/*
 * Turns a key or an input byte into an editing command through fixed tables. key_command decides
 * whether a key is extended and then asks either the scan code table or the control byte table;
 * redirected input can use the byte table directly. No result means the byte belongs in the reply.
 * No state is kept between calls.
 */
#include "console/edit_keys.h"

namespace routecut {

std::optional<EditCommand> control_byte_command(std::uint8_t byte) {
  switch (byte) {
    case 0x02:
      return EditCommand::word_left;
    case 0x03:
      return EditCommand::break_editing;
    case 0x05:
      return EditCommand::delete_to_end;
    case 0x06:
      return EditCommand::word_right;
    case 0x08:
      return EditCommand::delete_left;
    case 0x09:
      return EditCommand::tab;
    // Skipping LF keeps the second half of a CR LF pair out of the next reply.
    case 0x0A:
      return EditCommand::skip;
    case 0x0B:
      return EditCommand::home;
    case 0x0D:
      return EditCommand::enter;
    case 0x0E:
      return EditCommand::end;
    case 0x12:
      return EditCommand::insert_switch;
    case 0x14:
      return EditCommand::key_line_switch;
    case 0x15:
    case 0x1B:
      return EditCommand::delete_line;
    case 0x1C:
      return EditCommand::right;
    case 0x1D:
      return EditCommand::left;
    case 0x00:
    case 0x07:
    case 0x0C:
    case 0x1E:
    case 0x1F:
      return EditCommand::bell;
    default:
      return std::nullopt;  // 01, 04, 0F, 10, 11, 13, 16 to 1A and every byte from 20 up
  }
}

EditCommand extended_key_command(std::uint8_t scan) {
  // F1 to F10 form one range of scan codes; F11 and F12 are tested apart from it.
  if ((scan >= scan_code::kF1 && scan <= scan_code::kF10) || scan == scan_code::kF11 ||
      scan == scan_code::kF12) {
    return EditCommand::no_effect;
  }
  switch (scan) {
    case scan_code::kLeft:
      return EditCommand::left;
    case scan_code::kRight:
      return EditCommand::right;
    case scan_code::kCtrlLeft:
      return EditCommand::word_left;
    case scan_code::kCtrlRight:
      return EditCommand::word_right;
    case scan_code::kHome:
      return EditCommand::home;
    case scan_code::kEnd:
      return EditCommand::end;
    case scan_code::kCtrlEnd:
      return EditCommand::delete_to_end;
    case scan_code::kInsert:
      return EditCommand::insert_switch;
    case scan_code::kDelete:
      return EditCommand::delete_at_cursor;
    default:
      return EditCommand::bell;
  }
}

std::optional<EditCommand> key_command(Key key, bool enhanced_keyboard) {
  // This must come first: character 0 would otherwise count as an extended key, and scan code 0
  // would only sound the bell.
  if (key.character == 0 && key.scan == 0) return EditCommand::break_editing;  // Ctrl-Break
  const bool enhanced_prefix =
      enhanced_keyboard && (key.character == kEnhancedKeyPrefix || key.character == 0xF0);
  // 0xE0 or 0xF0 with scan code 0 is a typed character even on an enhanced keyboard, and on
  // another keyboard both are ordinary characters.
  if (key.character == 0 || (enhanced_prefix && key.scan != 0)) {
    return extended_key_command(key.scan);
  }
  return control_byte_command(key.character);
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
    case EditCommand::break_editing:
      return true;
    // Tab, the two single deletions, the bell and the function keys leave the mode alone, as does
    // insert_switch, which changes it itself.
    default:
      return false;
  }
}

}  // namespace routecut

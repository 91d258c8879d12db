// What each key means to the reply's line editor.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/keyboard.h"

namespace routecut {

enum class EditCommand : std::uint8_t {
  left,
  right,
  word_left,
  word_right,
  home,
  end,
  delete_to_end,
  delete_line,
  enter,
  skip,
  break_editing,
  delete_left,
  delete_at_cursor,
  tab,
  insert_switch,
  key_line_switch,
  bell,
  no_effect,  // the function keys: nothing at all happens
};

// The command of a byte below 0x20 (from the keyboard or from redirected
// standard input); nothing when the byte goes into the reply as it is.
[[nodiscard]] std::optional<EditCommand> control_byte_command(std::uint8_t byte);

// The command of an extended key, by its scan code.
[[nodiscard]] EditCommand extended_key_command(std::uint8_t scan_code);

// The command of a key from the keyboard: an extended key by its scan code
// (character code 0, or an enhanced keyboard's 0xE0 or 0xF0 with a scan
// code), Ctrl-Break as the break, a byte below 0x20 by the control-byte
// table; nothing for a key that goes into the reply as its character.
[[nodiscard]] std::optional<EditCommand> key_command(Key key, bool enhanced_keyboard);

// Whether the command switches insert mode off before it acts.
[[nodiscard]] bool switches_insert_off(EditCommand command);

}  // namespace routecut

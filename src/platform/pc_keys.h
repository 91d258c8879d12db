// The keys without a character of a PC keyboard, as its BIOS buffers them:
// the function keys and the cursor and editing keys, by the shift state they
// are pressed with. Each host turns its own key reports into these.
#pragma once

#include <cstdint>

#include "platform/keyboard.h"

namespace routecut {

enum class EditingKey : std::uint8_t {
  up,
  down,
  left,
  right,
  home,
  end,
  page_up,
  page_down,
  ins,
  del
};

// Alt wins over Ctrl. A key of the enhanced keyboard's separate block comes
// with the prefix 0xE0 (unless with Alt); the keypad's with character code 0.
Key editing_key(EditingKey key, std::uint8_t shift, bool separate_block = true);

// F1 to F12; Alt wins over Ctrl, Ctrl over Shift.
Key function_key(int number, std::uint8_t shift);

}  // namespace routecut

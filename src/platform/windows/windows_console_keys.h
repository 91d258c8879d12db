// Console key records as PC keys: what the interception sees of each press
// and release (scan code, release bit, shift state), and the key that goes
// into the key buffer for a press.
//
// The console never hands over Ctrl+PrtSc, so Ctrl+P stands in for it; the
// Pause key, which Ctrl+Num Lock sends as well, is Ctrl+Num Lock; and the
// Ctrl+Break key (VK_CANCEL) is Ctrl+Break.
#pragma once

#include <windows.h>

#include <optional>

#include "platform/keyboard.h"

namespace routecut {

struct ConsoleKey {
  KeyEvent event;
  // For a press, the key the buffer gets when the interception passes it on.
  std::optional<Key> key;
};

// Decodes one key record, whose scan code is known.
[[nodiscard]] ConsoleKey decode_console_key(const KEY_EVENT_RECORD& record);

}  // namespace routecut

// Terminal bytes as PC keys: control bytes as the Ctrl-letter keys, the
// escape sequences of xterm-like terminals for the cursor and editing keys
// and the function keys, and UTF-8 characters as the bytes of the PC's
// character set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/keyboard.h"

namespace routecut {

struct TerminalKey {
  // Nothing for a sequence that stands for no PC key; it is skipped.
  std::optional<Key> key;
  // The shift state that goes with the key.
  std::uint8_t shift = 0;
  // Bytes taken; 0 when the bytes may be the start of a longer sequence
  // and more are needed to tell.
  std::size_t length = 0;
};

// Decodes the key at the start of the bytes (not empty). The terminal's
// erase byte and 0x08 are the Backspace key. With no more bytes to come
// (complete), an unfinished sequence is taken as what it begins with: an
// escape byte alone is the Esc key.
[[nodiscard]] TerminalKey decode_terminal_key(std::span<const std::uint8_t> bytes,
                                              std::uint8_t erase, bool complete);

}  // namespace routecut

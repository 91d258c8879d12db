// The keyboard as the old system offers it: the BIOS key buffer (character
// code and scan code of each key), the shift state, and the key path on
// which the program's interception sits before keys reach the buffer.
#pragma once

#include <cstdint>
#include <optional>

namespace routecut {

// A key from the key buffer. Extended keys have character code 0 (or 0xE0
// on an enhanced keyboard) and are told apart by their scan code.
struct Key {
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
};

// Bits of the shift-state byte.
namespace shift_state {
inline constexpr std::uint8_t kRightShift = 0x01;
inline constexpr std::uint8_t kLeftShift = 0x02;
inline constexpr std::uint8_t kCtrl = 0x04;
inline constexpr std::uint8_t kAlt = 0x08;
}  // namespace shift_state

// A key as it comes from the keyboard, before the buffer: its scan code with
// the release bit (0x80) and the shift state at that moment.
struct KeyEvent {
  std::uint8_t scan_code = 0;  // with 0x80 set for a release
  std::uint8_t shift = 0;
};

// Decides for each key event whether it goes on into the key buffer.
class KeyInterception {
 public:
  virtual ~KeyInterception() = default;
  // True when the key is passed on; false when it is discarded.
  [[nodiscard]] virtual bool on_key_event(const KeyEvent& event) = 0;
};

class Keyboard {
 public:
  Keyboard() = default;
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;
  virtual ~Keyboard() = default;

  // Whether the keyboard is an enhanced (101/102-key) one.
  [[nodiscard]] virtual bool enhanced() = 0;
  // The next key in the buffer, taken out of it; nothing when none is waiting.
  // Never waits.
  virtual std::optional<Key> take_key() = 0;
  // Whether a key is waiting in the buffer. Never waits.
  [[nodiscard]] virtual bool key_waiting() = 0;
  // Lets the machine idle briefly while the program waits for a key or for a
  // pause to end; returns when something may have arrived.
  virtual void idle() = 0;
  // Discards every key waiting in the buffer (function 0Ch).
  virtual void flush() = 0;
  [[nodiscard]] virtual std::uint8_t shift() = 0;

  // Attaches the interception to the key path; nullptr detaches it.
  virtual void attach_interception(KeyInterception* interception) = 0;
};

}  // namespace routecut

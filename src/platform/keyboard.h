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

// Scan codes of the keys the program tells apart (enhanced keyboard set).
namespace scan_code {
inline constexpr std::uint8_t kEscape = 0x01;
inline constexpr std::uint8_t kBackspace = 0x0E;
inline constexpr std::uint8_t kTab = 0x0F;
inline constexpr std::uint8_t kEnter = 0x1C;
inline constexpr std::uint8_t kF1 = 0x3B;
inline constexpr std::uint8_t kF10 = 0x44;
inline constexpr std::uint8_t kHome = 0x47;
inline constexpr std::uint8_t kUp = 0x48;
inline constexpr std::uint8_t kPageUp = 0x49;
inline constexpr std::uint8_t kLeft = 0x4B;
inline constexpr std::uint8_t kRight = 0x4D;
inline constexpr std::uint8_t kEnd = 0x4F;
inline constexpr std::uint8_t kDown = 0x50;
inline constexpr std::uint8_t kPageDown = 0x51;
inline constexpr std::uint8_t kInsert = 0x52;
inline constexpr std::uint8_t kDelete = 0x53;
inline constexpr std::uint8_t kShiftF1 = 0x54;
inline constexpr std::uint8_t kCtrlF1 = 0x5E;
inline constexpr std::uint8_t kAltF1 = 0x68;
inline constexpr std::uint8_t kCtrlLeft = 0x73;
inline constexpr std::uint8_t kCtrlRight = 0x74;
inline constexpr std::uint8_t kCtrlEnd = 0x75;
inline constexpr std::uint8_t kCtrlPageDown = 0x76;
inline constexpr std::uint8_t kCtrlHome = 0x77;
inline constexpr std::uint8_t kCtrlPageUp = 0x84;
inline constexpr std::uint8_t kF11 = 0x85;
inline constexpr std::uint8_t kF12 = 0x86;
inline constexpr std::uint8_t kShiftF11 = 0x87;
inline constexpr std::uint8_t kCtrlF11 = 0x89;
inline constexpr std::uint8_t kAltF11 = 0x8B;
inline constexpr std::uint8_t kCtrlUp = 0x8D;
inline constexpr std::uint8_t kCtrlDown = 0x91;
inline constexpr std::uint8_t kCtrlInsert = 0x92;
inline constexpr std::uint8_t kCtrlDelete = 0x93;
inline constexpr std::uint8_t kAltHome = 0x97;
inline constexpr std::uint8_t kAltUp = 0x98;
inline constexpr std::uint8_t kAltPageUp = 0x99;
inline constexpr std::uint8_t kAltLeft = 0x9B;
inline constexpr std::uint8_t kAltRight = 0x9D;
inline constexpr std::uint8_t kAltEnd = 0x9F;
inline constexpr std::uint8_t kAltDown = 0xA0;
inline constexpr std::uint8_t kAltPageDown = 0xA1;
inline constexpr std::uint8_t kAltInsert = 0xA2;
inline constexpr std::uint8_t kAltDelete = 0xA3;
}  // namespace scan_code

// The character code of the separate cursor keys of an enhanced keyboard.
inline constexpr std::uint8_t kEnhancedKeyPrefix = 0xE0;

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

// What a machine reports outside the key buffer: a break, a pause and its
// end, the printer echo switched, the keyboard lost for good. The machine only
// reports; start-up hands it the program's keyboard control state, which acts
// on the requests at its next check. Every request is safe in a signal
// handler and on another thread.
class ControlRequests {
 public:
  virtual void request_break() = 0;
  virtual void request_pause() = 0;
  virtual void request_resume() = 0;
  virtual void request_echo() = 0;
  // No key can come any more (a terminal that hung up): a break.
  virtual void keyboard_lost() = 0;

 protected:
  ~ControlRequests() = default;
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
  // Whether no key can come any more, as when the terminal behind the
  // keyboard has hung up.
  [[nodiscard]] virtual bool closed() { return false; }
  // Discards every key waiting in the buffer (function 0Ch).
  virtual void flush() = 0;
  [[nodiscard]] virtual std::uint8_t shift() = 0;

  // Brackets the line editor's reading of keys: in between, every key is
  // delivered as a key, also those that otherwise act on their own.
  virtual void begin_line_input() {}
  virtual void end_line_input() {}

  // Attaches the interception to the key path; nullptr detaches it.
  virtual void attach_interception(KeyInterception* interception) = 0;
  // Where the keyboard reports its control requests; nullptr for nowhere.
  virtual void report_control_to(ControlRequests* /*requests*/) {}
};

}  // namespace routecut

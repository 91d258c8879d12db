// A scripted keyboard for tests: keys that are in the buffer at once, keys
// that arrive only after the program has waited, and the interception that
// judges every key as it arrives.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string_view>
#include <variant>

#include "platform/keyboard.h"

namespace routecut {

// Keys by name, as an enhanced keyboard reports them.
namespace keys {
inline constexpr Key kLeft{kEnhancedKeyPrefix, scan_code::kLeft};
inline constexpr Key kRight{kEnhancedKeyPrefix, scan_code::kRight};
inline constexpr Key kUp{kEnhancedKeyPrefix, scan_code::kUp};
inline constexpr Key kDown{kEnhancedKeyPrefix, scan_code::kDown};
inline constexpr Key kHome{kEnhancedKeyPrefix, scan_code::kHome};
inline constexpr Key kEnd{kEnhancedKeyPrefix, scan_code::kEnd};
inline constexpr Key kInsert{kEnhancedKeyPrefix, scan_code::kInsert};
inline constexpr Key kDelete{kEnhancedKeyPrefix, scan_code::kDelete};
inline constexpr Key kCtrlLeft{kEnhancedKeyPrefix, scan_code::kCtrlLeft};
inline constexpr Key kCtrlRight{kEnhancedKeyPrefix, scan_code::kCtrlRight};
inline constexpr Key kCtrlEnd{kEnhancedKeyPrefix, scan_code::kCtrlEnd};
inline constexpr Key kCtrlHome{kEnhancedKeyPrefix, scan_code::kCtrlHome};
inline constexpr Key kCtrlPageDown{kEnhancedKeyPrefix, scan_code::kCtrlPageDown};
inline constexpr Key kBackspace{0x08, scan_code::kBackspace};
inline constexpr Key kTab{0x09, scan_code::kTab};
inline constexpr Key kEnter{0x0D, scan_code::kEnter};
inline constexpr Key kEscape{0x1B, scan_code::kEscape};
inline constexpr Key kCtrlBreak{0x00, 0x00};
// F1 to F10, then F11 and F12.
[[nodiscard]] constexpr Key function_key(int number) {
  if (number == 11) return {0, scan_code::kF11};
  if (number == 12) return {0, scan_code::kF12};
  return {0, static_cast<std::uint8_t>(scan_code::kF1 + number - 1)};
}
}  // namespace keys

class SimulatedKeyboard : public Keyboard {
 public:
  explicit SimulatedKeyboard(bool enhanced = true) : enhanced_(enhanced) {}

  // Keys with these character codes.
  void type(std::string_view bytes);
  void press(Key key);
  // The keys scripted after this point arrive only when the program idles,
  // as keys typed at human speed do.
  void later();
  // Called whenever the program idles, before further keys arrive.
  std::function<void()> on_idle;
  // Once the scripted keys are used up, the keyboard is gone, as the
  // terminal of a hung-up session: idling requests a break, and every wait
  // for a key ends with Ctrl-Break. Without it, idling with no keys left
  // fails the test.
  void close_at_end() { close_at_end_ = true; }

  void set_shift(std::uint8_t shift) { shift_ = shift; }
  [[nodiscard]] bool in_line_input() const { return in_line_input_; }

  [[nodiscard]] bool enhanced() override { return enhanced_; }
  std::optional<Key> take_key() override;
  [[nodiscard]] bool key_waiting() override;
  // Throws std::runtime_error when the script is used up (unless the
  // keyboard closes at its end), so that a test that would wait for ever
  // fails instead.
  void idle() override;
  void flush() override;
  [[nodiscard]] std::uint8_t shift() override { return shift_; }
  void attach_interception(KeyInterception* interception) override { interception_ = interception; }
  // A closed keyboard reports itself lost there when the program idles.
  void report_control_to(ControlRequests* requests) override { requests_ = requests; }
  void begin_line_input() override { in_line_input_ = true; }
  void end_line_input() override { in_line_input_ = false; }
  // Gone once it closes at its end and every key is used up.
  [[nodiscard]] bool closed() override {
    return close_at_end_ && script_.empty() && buffer_.empty();
  }

 private:
  struct Gap {};
  void arrive();

  bool enhanced_;
  std::deque<std::variant<Key, Gap>> script_;
  std::deque<Key> buffer_;
  KeyInterception* interception_ = nullptr;
  ControlRequests* requests_ = nullptr;
  std::uint8_t shift_ = 0;
  bool in_line_input_ = false;
  bool close_at_end_ = false;
};

}  // namespace routecut

// The keyboard interception: watches every key before the system's own
// keyboard handling, turns Ctrl+Break, Ctrl+Num Lock and Ctrl+PrtSc into
// requests for check_break, and decides which keys go on into the key buffer.
#pragma once

#include "errors/break_check.h"
#include "platform/keyboard.h"

namespace routecut {

class ControlKeyInterception : public KeyInterception {
 public:
  // With a network layer installed, Ctrl+Alt+Break is left to it.
  ControlKeyInterception(KeyboardControl& control, bool network_installed);

  [[nodiscard]] bool on_key_event(const KeyEvent& event) override;

 private:
  bool while_running(const KeyEvent& event);
  bool while_paused(const KeyEvent& event);

  KeyboardControl& control_;
  bool network_installed_;
};

}  // namespace routecut

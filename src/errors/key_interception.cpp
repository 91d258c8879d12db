/*
 * Sorts each key event by whether the program is paused, leaves requests in KeyboardControl for
 * the next check_break, and returns whether the event is passed on. The interception changes no
 * pause or echo state itself. A pause request switches the state, so the same call starts a pause
 * in while_running and ends one in while_paused.
 */
#include "errors/key_interception.h"

namespace routecut {
namespace {

constexpr std::uint8_t kReleaseBit = 0x80;

// Scan codes the interception looks at.
namespace scan {
constexpr std::uint8_t kCtrl = 0x1D;
constexpr std::uint8_t kLeftShift = 0x2A;
constexpr std::uint8_t kRightShift = 0x36;
constexpr std::uint8_t kPrtSc = 0x37;
constexpr std::uint8_t kAlt = 0x38;
constexpr std::uint8_t kCapsLock = 0x3A;
constexpr std::uint8_t kNumLock = 0x45;
constexpr std::uint8_t kScrollLock = 0x46;  // Break on the 101-key keyboard
constexpr std::uint8_t kIns = 0x52;
}  // namespace scan

constexpr bool kPassedOn = true;
constexpr bool kDiscarded = false;

}  // namespace

ControlKeyInterception::ControlKeyInterception(KeyboardControl& control, bool network_installed)
    : control_(control), network_installed_(network_installed) {}

bool ControlKeyInterception::on_key_event(const KeyEvent& event) {
  return control_.paused() ? while_paused(event) : while_running(event);
}

bool ControlKeyInterception::while_running(const KeyEvent& event) {
  const bool ctrl = (event.shift & shift_state::kCtrl) != 0;
  const bool alt = (event.shift & shift_state::kAlt) != 0;
  // Matches presses alone: the release of Scroll Lock arrives as 0xC6, not 0x46, and is passed on
  // below.
  if (ctrl && (event.scan_code == scan::kScrollLock || event.scan_code == scan::kNumLock)) {
    if (alt) {
      // Without a network layer both Ctrl+Alt combinations are swallowed and make no request.
      return network_installed_ && event.scan_code == scan::kScrollLock ? kPassedOn : kDiscarded;
    }
    if (event.scan_code == scan::kScrollLock) {
      control_.request_break();
    } else {
      control_.request_pause();
    }
    return kDiscarded;
  }
  if (ctrl && event.scan_code == scan::kPrtSc) control_.request_echo();
  return kPassedOn;
}

// While paused a key's release is judged like its press.
bool ControlKeyInterception::while_paused(const KeyEvent& event) {
  const bool ctrl = (event.shift & shift_state::kCtrl) != 0;
  const bool alt = (event.shift & shift_state::kAlt) != 0;
  // Strips the release bit, so 0x9E, a release, is judged as key 0x1E.
  const std::uint8_t key = event.scan_code & static_cast<std::uint8_t>(~kReleaseBit);
  const bool released = (event.scan_code & kReleaseBit) != 0;
  if (ctrl && !alt && key == scan::kScrollLock) {
    control_.request_pause();  // ends the pause; no break is made
    return kDiscarded;
  }
  // The first group is swallowed and the second passed on; neither ends the pause.
  switch (key) {
    case scan::kNumLock:
    case scan::kIns:
    case scan::kCapsLock:
    case scan::kScrollLock:
    case scan::kAlt:
      return kDiscarded;
    case scan::kCtrl:
    case scan::kLeftShift:
    case scan::kRightShift:
      return kPassedOn;
    default:
      // A release of PrtSc resumes too but leaves the echo alone.
      if (ctrl && key == scan::kPrtSc && !released) control_.request_echo();
      // Two such keys before the request is taken set one flag, so the pause is switched once.
      control_.request_pause();
      return kDiscarded;
  }
}

}  // namespace routecut

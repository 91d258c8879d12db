/*
 * Carries out the requests that KeyboardControl's one-byte flags hold, in a fixed order of echo,
 * pause, resume and break. While paused, act_on_requests stays in its loop and idles on the
 * keyboard until a resume, a break or a second pause request ends the pause.
 */
#include "errors/break_check.h"

#include "errors/stops.h"
#include "platform/keyboard.h"

namespace routecut {

KeyboardControl& keyboard_control() {
  static KeyboardControl control;
  return control;
}

void KeyboardControl::use_keyboard(Keyboard* keyboard, KeyInterception* interception) {
  keyboard_ = keyboard;
  interception_ = interception;
}

void KeyboardControl::attach_once() {
  // Stays unattached while either pointer is null, so a later slow check can still attach.
  if (attached_ || keyboard_ == nullptr || interception_ == nullptr) return;
  keyboard_->attach_interception(interception_);
  attached_ = true;
}

void KeyboardControl::detach() {
  if (!attached_) return;
  keyboard_->attach_interception(nullptr);
  attached_ = false;
}

void KeyboardControl::act_on_requests() {
  // The count is at least 1 here, so a break_at_ of 0 matches no check.
  if (counting_ && ++checks_ == break_at_) request_break();
  attach_once();
  bool break_requested = false;
  for (;;) {
    // Cleared before the flags are read: a request raised after this sets it again and is not
    // lost.
    pending_.store(0, std::memory_order_release);
    if (take(echo_request_)) {
      printer_echo_ = !printer_echo_;
    } else if (take(pause_request_)) {
      paused_.store(!paused_.load());
    } else if (take(resume_request_)) {
      paused_.store(false);
    } else if (take(break_request_)) {
      break_requested = true;
      paused_.store(false);
    } else if (paused_.load()) {
      if (keyboard_ != nullptr) keyboard_->idle();
    } else {
      break;
    }
  }
  // Counted checks keep coming here.
  if (counting_) pending_.store(1, std::memory_order_release);
  if (break_requested) stop_on_break();
}

void KeyboardControl::reset() {
  // Must come before keyboard_ is cleared, as detach calls through it.
  detach();
  for (Flag* flag : {&break_request_, &pause_request_, &echo_request_, &resume_request_})
    flag->store(0);
  pending_.store(1);
  paused_.store(false);
  printer_echo_ = false;
  keyboard_ = nullptr;
  interception_ = nullptr;
  counting_ = false;
  checks_ = 0;
  break_at_ = 0;
}

void KeyboardControl::count_checks(std::uint64_t break_at) {
  counting_ = true;
  checks_ = 0;
  break_at_ = break_at;
  pending_.store(1, std::memory_order_release);
}

}  // namespace routecut

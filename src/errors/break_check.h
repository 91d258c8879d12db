// The keyboard's control requests (break, pause, printer echo) and
// check_break, the one place where they are acted on.
//
// The interception (and the host's signal handlers) only set one-byte
// request flags; check_break runs before every step of the driver, so when
// nothing is pending it tests a single flag and returns.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/keyboard.h"

namespace routecut {

class KeyboardControl final : public ControlRequests {
 public:
  // Made by the interception and by the machine, at any moment.
  void request_break() override {
    raise(break_request_);
    if (BreakWake wake = wake_.load(std::memory_order_relaxed)) wake();
  }
  void request_pause() override { raise(pause_request_); }
  void request_echo() override { raise(echo_request_); }
  // Ends a pause, if there is one when it is acted on; made by the host when
  // it resumes a job, which no key may do for a run without a keyboard.
  void request_resume() override { raise(resume_request_); }
  void keyboard_lost() override { request_break(); }

  // Called with every break request, from wherever it is made (a signal
  // handler too): the host ends its waits there, so that the break is acted
  // on. Kept through reset.
  using BreakWake = void (*)();
  void when_break_requested(BreakWake wake) { wake_.store(wake, std::memory_order_relaxed); }

  [[nodiscard]] bool anything_pending() const {
    return pending_.load(std::memory_order_relaxed) != 0;
  }
  // Acts on the pending requests (the slow path of check_break, kept out of
  // the loops that call it).
  [[gnu::cold, gnu::noinline]] void act_on_requests();

  // The keyboard to wait on while paused, and the interception that the
  // first check_break attaches to it.
  void use_keyboard(Keyboard* keyboard, KeyInterception* interception);
  // Detaches the interception, when it was attached.
  void detach();

  // Read by the interception, which may run between two turns of check_break.
  [[nodiscard]] bool paused() const { return paused_.load(std::memory_order_relaxed); }
  [[nodiscard]] bool printer_echo() const { return printer_echo_; }

  // Back to the state of a program that has just started.
  void reset();

  // For proving that a break at any check stops a run cleanly: from now on
  // (until reset) every check_break takes the slow path and is counted, and
  // the check of number break_at (counting from 1; 0 for none) meets a
  // break request as it begins.
  void count_checks(std::uint64_t break_at);
  [[nodiscard]] std::uint64_t checks() const { return checks_; }

 private:
  using Flag = std::atomic<std::uint8_t>;
  static_assert(Flag::is_always_lock_free);

  void raise(Flag& request) {
    request.store(1, std::memory_order_relaxed);
    pending_.store(1, std::memory_order_release);
  }
  static bool take(Flag& request) { return request.exchange(0, std::memory_order_acq_rel) != 0; }
  void attach_once();

  Flag break_request_{0};
  Flag pause_request_{0};
  Flag echo_request_{0};
  Flag resume_request_{0};
  // Set with every request, and at start so that the first check attaches
  // the interception.
  Flag pending_{1};
  std::atomic<bool> paused_{false};
  std::atomic<BreakWake> wake_{nullptr};
  bool printer_echo_ = false;
  Keyboard* keyboard_ = nullptr;
  KeyInterception* interception_ = nullptr;
  bool attached_ = false;
  bool counting_ = false;
  std::uint64_t checks_ = 0;
  std::uint64_t break_at_ = 0;
};

// The program's one keyboard control state; signal handlers reach it too.
KeyboardControl& keyboard_control();

// Acts on the keyboard's control requests made since the last call: may
// pause, switch the printer echo, or stop the program on a break.
inline void check_break() {
  KeyboardControl& control = keyboard_control();
  if (control.anything_pending()) [[unlikely]]
    control.act_on_requests();
}

}  // namespace routecut

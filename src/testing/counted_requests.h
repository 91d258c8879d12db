// Test support: the control requests a machine makes, counted.
#pragma once

#include <atomic>

#include "platform/keyboard.h"

namespace routecut {

// Counts every request; safe in a signal handler as the real ones are.
class CountedRequests final : public ControlRequests {
 public:
  void request_break() override { ++breaks; }
  void request_pause() override { ++pauses; }
  void request_resume() override { ++resumes; }
  void request_echo() override { ++echoes; }
  void keyboard_lost() override { ++losses; }

  std::atomic<int> breaks{0};
  std::atomic<int> pauses{0};
  std::atomic<int> resumes{0};
  std::atomic<int> echoes{0};
  std::atomic<int> losses{0};
};

}  // namespace routecut

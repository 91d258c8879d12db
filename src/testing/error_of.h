// For tests: the run-time error that a step raises.
#pragma once

#include <functional>

#include "errors/run_time_error.h"

namespace routecut {

// The run-time error a step raises, or 0 when it runs through.
inline ErrorNumber error_of(const std::function<void()>& step) {
  try {
    step();
  } catch (const RunTimeError& e) {
    return e.number();
  }
  return 0;
}

}  // namespace routecut

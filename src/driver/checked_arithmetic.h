// The driver's 16-bit signed arithmetic, in which an overflow is a run-time
// error rather than a wrapped value.
#pragma once

#include <cstdint>

#include "errors/run_time_error.h"

namespace routecut {

[[nodiscard]] inline std::int16_t subtract_16(std::int16_t a, std::int16_t b) {
  std::int16_t result = 0;
  if (__builtin_sub_overflow(a, b, &result)) raise_error(error::kOverflow);
  return result;
}

}  // namespace routecut

// Where the run stands when it stops: the stop code, the exit code and the
// point of the driver whose step failed.
#pragma once

#include <cstdint>
#include <string_view>

namespace routecut {

struct FailureAddress {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
};

// The segment the driver's code is taken to run in.
inline constexpr std::uint16_t kDriverSegment = 0x1A2F;
inline constexpr std::string_view kModuleName = "ROUTECUT";
// The stop code of a break: a value of its own, not an error number.
inline constexpr std::uint16_t kBreakStopCode = 0xFFFF;

struct StopState {
  std::uint16_t stop_code = 0;
  std::uint8_t exit_code = 0;
  // The return point of the driver step now running; a failure inside it is
  // reported at this address.
  FailureAddress current_step{kDriverSegment, 0};
};

}  // namespace routecut

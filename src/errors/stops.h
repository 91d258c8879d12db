// The ways the program stops, each an exception that carries the run to the
// stop sequence, the one place where stops are handled; and where the run
// stands when it stops: the stop code, the exit code and the point of the
// driver whose step failed.
#pragma once

#include <cstdint>
#include <exception>
#include <string_view>

namespace routecut {

// A break typed at the keyboard: "*Break*" and exit code 0.
class BreakStop : public std::exception {
 public:
  [[nodiscard]] const char* what() const noexcept override { return "break"; }
};

// The normal end of the run.
class NormalStop : public std::exception {
 public:
  [[nodiscard]] const char* what() const noexcept override { return "normal end"; }
};

// Discards type-ahead and stops the program with "*Break*"; never returns.
[[noreturn]] inline void stop_on_break() {
  throw BreakStop();
}

// Ends the program normally; never returns.
[[noreturn]] inline void stop_program() {
  throw NormalStop();
}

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

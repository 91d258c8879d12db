// The three ways the program stops. Each is an exception that carries the
// run to the stop sequence, the one place where stops are handled.
#pragma once

#include <exception>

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

}  // namespace routecut

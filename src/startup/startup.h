// Start-up and exit: the version test, the data region and the string
// store, the handlers and break checking taken from the system, the console
// tests, then the driver; and at the end, everything given back.
#pragma once

#include <cstdint>
#include <functional>

namespace routecut {

class ControlRequests;
class Display;
class Dos;
class Keyboard;
class KeyInterception;
class Printer;

// The machine the program runs on: the system services, the keyboard where
// there is one, and where the host has them, signals that stand in for keys:
// they are handed the interception at start and nullptr at exit, and both
// times the program's control state, where they report their other requests;
// the display and the printer where there are ones; and what the host does
// whenever a break is asked for, from wherever (it ends the host's waits).
struct Machine {
  Dos& dos;
  Keyboard* keyboard = nullptr;
  std::function<void(KeyInterception*, ControlRequests*)> deliver_signals;
  Display* display = nullptr;
  Printer* printer = nullptr;
  void (*on_break_request)() = nullptr;
};

// Runs the whole program once and returns the exit code that ends the process.
[[nodiscard]] std::uint8_t run_program(Machine machine);

}  // namespace routecut

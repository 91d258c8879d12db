// Start-up and exit: the version test, the data region and the string
// store, the handlers and break checking taken from the system, the console
// tests, then the driver; and at the end, everything given back.
#pragma once

#include <cstdint>

namespace routecut {

class Display;
class Dos;
class Keyboard;
class Printer;

// The machine the program runs on: the system services and, where there are
// ones, the keyboard, the display and the printer.
struct Machine {
  Dos& dos;
  Keyboard* keyboard = nullptr;
  Display* display = nullptr;
  Printer* printer = nullptr;
};

// Runs the whole program once and returns the exit code that ends the process.
[[nodiscard]] std::uint8_t run_program(Machine machine);

}  // namespace routecut

// The printer echo: while it is switched on from the keyboard, every byte
// shown in console mode goes to the printer first. A printer that fails
// raises the critical error the system gives for it, through the program's
// critical-error handler.
#pragma once

#include <cstdint>
#include <string_view>

namespace routecut {

class Dos;
class Printer;

class PrinterEcho {
 public:
  // Without a printer, the printer is never ready.
  PrinterEcho(Dos& dos, Printer* printer);

  // Sends the bytes to the printer when the echo is on.
  void echo(std::string_view bytes);

 private:
  [[noreturn]] void fail(std::uint8_t code);

  Dos& dos_;
  Printer* printer_;
};

}  // namespace routecut

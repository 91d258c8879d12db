// routecut: reduces a router's BGP table listing to its list of network
// prefixes, in place, keeping the listing under a backup name.
#include <cstdlib>

#include "platform/windows/windows_console.h"
#include "platform/windows/windows_console_display.h"
#include "platform/windows/windows_console_keyboard.h"
#include "platform/windows/windows_control_handler.h"
#include "platform/windows/windows_dos.h"
#include "platform/windows/windows_printer.h"
#include "startup/startup.h"

namespace {

// Tells the two calls apart by the interception alone: the requests come along at exit too, so
// testing them would never reach the restore.
void deliver_control_events(routecut::KeyInterception* interception,
                            routecut::ControlRequests* requests,
                            routecut::WindowsConsole& console) {
  if (interception != nullptr) {
    routecut::deliver_console_control(interception, requests, &console);
  } else {
    routecut::restore_console_control();
  }
}

}  // namespace

int main() {
  routecut::WindowsConsole console;
  int exit_code = 0;
  {
    // These objects live in a block of their own so that they are destroyed, last one first,
    // before the console is restored below. The keyboard takes the display, so the display has to
    // be declared ahead of it.
    routecut::WindowsDos dos;
    routecut::WindowsConsoleDisplay display(console);
    routecut::WindowsConsoleKeyboard keyboard(console, display);
    // getenv gives null when the variable is not set, and that null is passed on as it is.
    routecut::WindowsPrinter printer(std::getenv(routecut::kPrinterVariable));
    exit_code = routecut::run_program(
        {dos, &keyboard,
         [&console](routecut::KeyInterception* interception, routecut::ControlRequests* requests) {
           deliver_control_events(interception, requests, console);
         },
         &display, &printer});
  }
  console.restore();
  routecut::console_control_program_ended();
  return exit_code;
}

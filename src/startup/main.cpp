// routecut: reduces a router's BGP table listing to its list of network
// prefixes, in place, keeping the listing under a backup name.
#include <cstdlib>

#include "platform/host_dos.h"
#include "platform/host_printer.h"
#include "platform/host_terminal.h"
#include "platform/host_terminal_display.h"
#include "platform/host_terminal_keyboard.h"
#include "startup/startup.h"

int main() {
  routecut::HostDos dos;
  routecut::HostTerminal terminal;
  routecut::HostTerminalDisplay display(terminal);
  routecut::HostTerminalKeyboard keyboard(terminal);
  routecut::HostPrinter printer(std::getenv(routecut::kPrinterVariable));
  const int exit_code = routecut::run_program({dos, &keyboard, &display, &printer});
  terminal.restore();
  return exit_code;
}

// routecut: reduces a router's BGP table listing to its list of network
// prefixes, in place, keeping the listing under a backup name.
#include <cstdlib>

#include "errors/break_check.h"
#include "platform/host/host_dos.h"
#include "platform/host/host_printer.h"
#include "platform/host/host_signals.h"
#include "platform/host/host_terminal.h"
#include "platform/host/host_terminal_display.h"
#include "platform/host/host_terminal_keyboard.h"
#include "platform/host/host_waiting_keyboard.h"
#include "startup/startup.h"

namespace {

void request_break() {
  routecut::keyboard_control().request_break();
}

void deliver_signals(routecut::KeyInterception* interception) {
  if (interception != nullptr) {
    routecut::deliver_host_signals(interception, request_break);
  } else {
    routecut::restore_host_signals();
  }
}

}  // namespace

int main() {
  routecut::HostDos dos;
  routecut::HostTerminal terminal;
  routecut::HostTerminalDisplay display(terminal);
  routecut::HostTerminalKeyboard terminal_keyboard(terminal);
  routecut::HostWaitingKeyboard keyboard(terminal_keyboard, dos);
  routecut::HostPrinter printer(std::getenv(routecut::kPrinterVariable));
  const int exit_code =
      routecut::run_program({dos, &keyboard, deliver_signals, &display, &printer});
  terminal.restore();
  return exit_code;
}

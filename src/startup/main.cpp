// routecut: reduces a router's BGP table listing to its list of network
// prefixes, in place, keeping the listing under a backup name.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string_view>

#include "errors/message_table.h"
#include "errors/stop_sequence.h"
#include "platform/host/host_dos.h"
#include "platform/host/host_io.h"
#include "platform/host/host_printer.h"
#include "platform/host/host_signals.h"
#include "platform/host/host_terminal.h"
#include "platform/host/host_terminal_display.h"
#include "platform/host/host_terminal_keyboard.h"
#include "platform/host/host_waits.h"
#include "platform/host/host_write_out_keyboard.h"
#include "startup/startup.h"

namespace {

// The handlers stay until the process ends, so that a signal that comes
// while the last output goes out cannot cut it short: from the end of the run
// on, the keys' signals do nothing, and a break asked for is not acted on.
void deliver_signals(routecut::KeyInterception* interception, routecut::ControlRequests* requests) {
  routecut::deliver_host_signals(interception, requests);
}

// The host and the program, run once.
int run_on_host() {
  // On the heap: they hold the buffers of standard output and of the terminal, too large
  // for a small stack.
  const auto host = std::make_unique<routecut::HostDos>();
  routecut::HostDos& dos = *host;
  const auto host_terminal = std::make_unique<routecut::HostTerminal>();
  routecut::HostTerminal& terminal = *host_terminal;
  // A terminal that hangs up ends the run as its hang-up signal does (the
  // keyboard reports it lost); the host's waits watch it too.
  routecut::watch_in_host_waits(
      terminal.input_descriptor(),
      [](void* lost) { static_cast<routecut::HostTerminal*>(lost)->note_loss(); }, &terminal);
  // The files hold every byte written while the program waits on anything.
  routecut::before_host_waits(
      [](void* host) { static_cast<routecut::HostDos*>(host)->write_out_gathered_writes(); }, &dos);
  routecut::HostTerminalDisplay display(terminal);
  routecut::HostTerminalKeyboard terminal_keyboard(terminal);
  routecut::HostWriteOutKeyboard keyboard(terminal_keyboard, dos);
  routecut::HostPrinter printer(std::getenv(routecut::kPrinterVariable));
  const int exit_code =
      routecut::run_program({dos, &keyboard, deliver_signals, &display, &printer,
                             // Every break request ends the host's waits, so that it is acted on.
                             routecut::end_host_waits});
  terminal.restore();
  routecut::watch_in_host_waits(-1, nullptr, nullptr);
  return exit_code;
}

}  // namespace

int main() {
  try {
    return run_on_host();
  } catch (...) {
    if (!routecut::is_resource_failure(std::current_exception())) throw;
  }
  // The host could not give the program what it needs to start, before
  // anything changed: the program ends as it does when the system grants it
  // too little memory.
  const std::string_view text = routecut::message_text(routecut::MessageFamily::startup,
                                                       routecut::startup_text::kOutOfMemory);
  (void)routecut::write_fully(STDOUT_FILENO,
                              {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  return 0;
}

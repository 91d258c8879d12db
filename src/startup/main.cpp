// routecut: reduces a router's BGP table listing to its list of network
// prefixes, in place, keeping the listing under a backup name.
#include "errors/break_check.h"
#include "platform/host_dos.h"
#include "platform/host_signals.h"
#include "startup/startup.h"

namespace {

void request_break() { routecut::keyboard_control().request_break(); }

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
  return routecut::run_program({dos, nullptr, deliver_signals});
}

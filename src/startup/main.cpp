// routecut: reduces a router's BGP table listing to its list of network
// prefixes, in place, keeping the listing under a backup name.
#include "platform/host_dos.h"
#include "startup/startup.h"

int main() {
  routecut::HostDos dos;
  return routecut::run_program({dos, nullptr});
}

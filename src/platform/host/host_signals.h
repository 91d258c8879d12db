// The host's signals in place of the PC's control keys.
//
// The host keyboard has no Ctrl+Break, Ctrl+Num Lock or Ctrl+PrtSc, so the
// terminal's three signal keys stand in for them: the interrupt signal
// (Ctrl+C) is Ctrl+Break, the suspend signal (Ctrl+Z) Ctrl+Num Lock, the
// quit signal (Ctrl+\) Ctrl+PrtSc; sent with kill they act the same. The
// termination and hang-up signals ask for a break that no pause swallows,
// so that the stop sequence still closes the files.
//
// Each handler only hands a key event to the interception (which sets
// one-byte request flags) or calls the termination function, both of which
// must be safe in a signal handler.
#pragma once

#include "platform/keyboard.h"

namespace routecut {

using TerminationRequest = void (*)();

// Installs the handlers; a null interception leaves the three keys' signals
// ignored. The previous dispositions are given back by restore_host_signals.
void deliver_host_signals(KeyInterception* interception, TerminationRequest on_termination);
void restore_host_signals();

}  // namespace routecut

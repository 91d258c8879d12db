// The host's signals in place of the PC's control keys.
//
// The host keyboard has no Ctrl+Break, Ctrl+Num Lock or Ctrl+PrtSc, so the
// terminal's three signal keys stand in for them: the interrupt signal
// (Ctrl+C) is Ctrl+Break, the suspend signal (Ctrl+Z) Ctrl+Num Lock, the
// quit signal (Ctrl+\) Ctrl+PrtSc; sent with kill they act the same. The
// termination and hang-up signals, and the others that would end the process
// without a fault of the program (user, alarm, profiling, I/O, processor-time,
// power, stack-fault and real-time signals), ask for a break that no pause
// swallows, so that the stop sequence still closes the files. The continue signal
// ends a pause, as it resumes any stopped job, so that a pause of a run
// with no keyboard can end.
//
// Each handler only hands a key event to the interception (which sets
// one-byte request flags) or makes a request of the control state it was
// given, both safe in a signal handler.
#pragma once

#include "platform/keyboard.h"

namespace routecut {

// Installs the handlers, once; they stay until restore_host_signals. The
// ending signals request a break of `requests`, the continue signal the end
// of a pause. A null interception makes the three keys' signals do nothing,
// except that the interrupt signal then requests a break too, so that it
// still ends what the process waits on.
void deliver_host_signals(KeyInterception* interception, ControlRequests* requests);
// Gives back the dispositions found when the handlers were installed.
void restore_host_signals();

// Whether one of the ending signals, or an interrupt signal that a process
// sent (not the terminal's key), has come since the handlers were installed:
// the program then waits for no key any more.
[[nodiscard]] bool host_ending_signal_received();

// A write that the host will not take, to a pipe with no reader or past the
// file-size limit, fails (EPIPE, EFBIG) instead of ending the process. For
// the rest of the process.
void let_refused_writes_fail();

}  // namespace routecut

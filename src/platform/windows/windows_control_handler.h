// The console's control events in place of the PC's control keys.
//
// Ctrl+C and Ctrl+Break reach a console program as control events, not as
// keys (Ctrl+C only while the console processes its input): both are
// Ctrl+Break, except a Ctrl+C while the line editor reads keys, which the
// console is handed as the key it is. Closing the console window, logging off and shutting down ask
// for a break that no pause swallows, so that the stop sequence still closes
// the files; Windows ends the process once the handler returns, so the
// handler waits for the program to end, for a few seconds at most.
//
// Events come on a thread of their own; the interception only sets one-byte
// request flags, and the break asked of the control requests does no more.
#pragma once

#include "platform/keyboard.h"

namespace routecut {

class WindowsConsole;

// Installs the handler; restore_console_control removes it again, and the
// console's own handling of the events is back. Closing, logging off and
// shutting down request a break of `requests`.
void deliver_console_control(KeyInterception* interception, ControlRequests* requests,
                             WindowsConsole* console);
void restore_console_control();
// The program has ended; a handler still waiting for that returns.
void console_control_program_ended();

}  // namespace routecut

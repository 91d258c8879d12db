/*
 * Turns Windows console control events into the program's own break signals.
 * deliver_console_control stores the three targets and installs one handler, which Windows calls
 * on a separate thread, so the targets are shared through atomics. Ctrl+C is offered to the
 * console first and otherwise joins Ctrl+Break as a key event for the interception; the closing
 * events request a break and then wait for console_control_program_ended. The targets are plain
 * pointers, which must stay valid while the handler can use them.
 */
#include "platform/windows/windows_control_handler.h"

#include <windows.h>

#include <atomic>

#include "platform/windows/windows_console.h"

namespace routecut {
namespace {

// How long a closing console waits for the program; Windows itself gives
// a handler five seconds.
constexpr DWORD kEndWaitMilliseconds = 4000;
constexpr DWORD kEndPollMilliseconds = 10;
constexpr KeyEvent kCtrlBreak{0x46, shift_state::kCtrl};

std::atomic<KeyInterception*> g_interception{nullptr};
std::atomic<ControlRequests*> g_requests{nullptr};
std::atomic<WindowsConsole*> g_console{nullptr};
std::atomic<bool> g_program_ended{false};
bool g_installed = false;

BOOL WINAPI on_control_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      // A console that does not take the Ctrl+C, or none at all, lets it fall through and count as
      // Ctrl+Break.
      if (WindowsConsole* console = g_console.load(); console && console->hand_over_ctrl_c()) {
        return TRUE;
      }
      [[fallthrough]];
    case CTRL_BREAK_EVENT:
      if (KeyInterception* interception = g_interception.load()) {
        (void)interception->on_key_event(kCtrlBreak);
      }
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      if (ControlRequests* requests = g_requests.load()) requests->request_break();
      // At most 400 sleeps of 10 ms; the flag is checked before each, so the wait ends soon after
      // the program does.
      for (DWORD waited = 0; waited < kEndWaitMilliseconds && !g_program_ended.load();
           waited += kEndPollMilliseconds) {
        Sleep(kEndPollMilliseconds);
      }
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void deliver_console_control(KeyInterception* interception, ControlRequests* requests,
                             WindowsConsole* console) {
  // The targets are stored before the handler is installed, so the first event already finds them.
  // A later call only exchanges them, as a second installation would make Windows call the handler
  // twice.
  g_interception.store(interception);
  g_requests.store(requests);
  g_console.store(console);
  if (g_installed) return;
  g_installed = SetConsoleCtrlHandler(on_control_event, TRUE) != 0;
}

void restore_console_control() {
  if (!g_installed) return;
  SetConsoleCtrlHandler(on_control_event, FALSE);
  g_interception.store(nullptr);
  g_requests.store(nullptr);
  g_console.store(nullptr);
  g_installed = false;
}

void console_control_program_ended() {
  g_program_ended.store(true);
}

}  // namespace routecut

#include "platform/host/host_signals.h"

#include <array>
#include <atomic>
#include <csignal>

namespace routecut {
namespace {

struct SignalKey {
  int signal;
  KeyEvent event;
};

constexpr std::array kSignalKeys = {
    SignalKey{SIGINT, {0x46, shift_state::kCtrl}},   // Ctrl+Break
    SignalKey{SIGTSTP, {0x45, shift_state::kCtrl}},  // Ctrl+Num Lock
    SignalKey{SIGQUIT, {0x37, shift_state::kCtrl}},  // Ctrl+PrtSc
};
constexpr std::array kTerminationSignals = {SIGTERM, SIGHUP};

std::atomic<KeyInterception*> g_interception{nullptr};
std::atomic<TerminationRequest> g_on_termination{nullptr};
bool g_installed = false;
struct sigaction g_previous[kSignalKeys.size() + kTerminationSignals.size()];

void on_signal_key(int signal) {
  KeyInterception* interception = g_interception.load();
  if (interception == nullptr) return;
  for (const SignalKey& key : kSignalKeys) {
    if (key.signal == signal) (void)interception->on_key_event(key.event);
  }
}

void on_termination(int /*signal*/) {
  if (TerminationRequest request = g_on_termination.load()) request();
}

void install(int signal, void (*handler)(int), struct sigaction& previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, &previous);
}

}  // namespace

void deliver_host_signals(KeyInterception* interception,
                          TerminationRequest on_termination_request) {
  g_interception.store(interception);
  g_on_termination.store(on_termination_request);
  if (g_installed) return;
  std::size_t slot = 0;
  for (const SignalKey& key : kSignalKeys) install(key.signal, on_signal_key, g_previous[slot++]);
  for (int signal : kTerminationSignals) install(signal, on_termination, g_previous[slot++]);
  g_installed = true;
}

void restore_host_signals() {
  if (!g_installed) return;
  std::size_t slot = 0;
  for (const SignalKey& key : kSignalKeys) sigaction(key.signal, &g_previous[slot++], nullptr);
  for (int signal : kTerminationSignals) sigaction(signal, &g_previous[slot++], nullptr);
  g_interception.store(nullptr);
  g_on_termination.store(nullptr);
  g_installed = false;
}

}  // namespace routecut

#include "platform/host/host_signals.h"

#include <array>
#include <atomic>
#include <csignal>

#include "platform/host/host_system_calls.h"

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
// The termination and hang-up signals, and every other signal whose default
// ends the process without a fault of the program: the files then get every
// byte written, gathered writes included, before the process ends.
constexpr std::array kStopSignals = {SIGTERM, SIGHUP,    SIGUSR1, SIGUSR2,
                                     SIGALRM, SIGVTALRM, SIGPROF, SIGPOLL};
constexpr int kResumeSignal = SIGCONT;

std::atomic<KeyInterception*> g_interception{nullptr};
std::atomic<HostSignalRequest> g_stop{nullptr};
std::atomic<HostSignalRequest> g_resume{nullptr};
bool g_installed = false;
struct sigaction g_previous[kSignalKeys.size() + kStopSignals.size() + 1];

void on_signal_key(int signal) {
  KeyInterception* interception = g_interception.load();
  if (interception == nullptr) return;
  for (const SignalKey& key : kSignalKeys) {
    if (key.signal == signal) (void)interception->on_key_event(key.event);
  }
}

void on_stop(int /*signal*/) {
  if (HostSignalRequest request = g_stop.load()) request();
}

void on_resume(int /*signal*/) {
  if (HostSignalRequest request = g_resume.load()) request();
}

void install(int signal, void (*handler)(int), struct sigaction& previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  host_calls().sigaction(signal, &action, &previous);
}

// Every signal handled here, in the order of the saved dispositions.
template <typename Each>
void for_each_signal(Each each) {
  std::size_t slot = 0;
  for (const SignalKey& key : kSignalKeys) each(key.signal, on_signal_key, g_previous[slot++]);
  for (int signal : kStopSignals) each(signal, on_stop, g_previous[slot++]);
  each(kResumeSignal, on_resume, g_previous[slot]);
}

}  // namespace

void deliver_host_signals(KeyInterception* interception, HostSignalRequests requests) {
  g_interception.store(interception);
  g_stop.store(requests.stop);
  g_resume.store(requests.resume);
  if (g_installed) return;
  for_each_signal(install);
  g_installed = true;
}

void restore_host_signals() {
  if (!g_installed) return;
  for_each_signal([](int signal, void (*)(int), const struct sigaction& previous) {
    host_calls().sigaction(signal, &previous, nullptr);
  });
  g_interception.store(nullptr);
  g_stop.store(nullptr);
  g_resume.store(nullptr);
  g_installed = false;
}

void let_refused_writes_fail() {
  struct sigaction ignored {};
  ignored.sa_handler = SIG_IGN;
  sigemptyset(&ignored.sa_mask);
  host_calls().sigaction(SIGPIPE, &ignored, nullptr);
  host_calls().sigaction(SIGXFSZ, &ignored, nullptr);
}

}  // namespace routecut

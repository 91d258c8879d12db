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
// byte written, gathered writes included, before the process ends. The
// real-time signals from SIGRTMIN on (the C library keeps those below for
// itself) are of this kind too.
constexpr std::array kStopSignals = {SIGTERM, SIGHUP,  SIGUSR1, SIGUSR2, SIGALRM,  SIGVTALRM,
                                     SIGPROF, SIGPOLL, SIGXCPU, SIGPWR,  SIGSTKFLT};
constexpr int kResumeSignal = SIGCONT;
constexpr int kSignalSlots = 65;  // signal numbers 1 to 64

using Handler = void (*)(int, siginfo_t*, void*);

std::atomic<KeyInterception*> g_interception{nullptr};
std::atomic<ControlRequests*> g_requests{nullptr};
std::atomic<bool> g_ending_signal{false};
bool g_installed = false;
std::array<struct sigaction, kSignalSlots> g_previous{};

// A signal that a process sent (kill, sigqueue), not one the terminal made
// from a typed key.
bool sent_by_a_process(const siginfo_t* info) {
  return info != nullptr && info->si_code != SI_KERNEL;
}

void on_signal_key(int signal, siginfo_t* info, void* /*context*/) {
  if (signal == SIGINT && sent_by_a_process(info)) g_ending_signal.store(true);
  KeyInterception* interception = g_interception.load();
  if (interception == nullptr) {
    // With no run to break, the interrupt still asks for the end of what
    // the process waits on.
    if (signal == SIGINT) {
      if (ControlRequests* requests = g_requests.load()) requests->request_break();
    }
    return;
  }
  for (const SignalKey& key : kSignalKeys) {
    if (key.signal == signal) (void)interception->on_key_event(key.event);
  }
}

void on_stop(int /*signal*/, siginfo_t* /*info*/, void* /*context*/) {
  g_ending_signal.store(true);
  if (ControlRequests* requests = g_requests.load()) requests->request_break();
}

void on_resume(int /*signal*/, siginfo_t* /*info*/, void* /*context*/) {
  if (ControlRequests* requests = g_requests.load()) requests->request_resume();
}

void install(int signal, Handler handler, struct sigaction& previous) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_SIGINFO;
  host_calls().sigaction(signal, &action, &previous);
}

// Every signal handled here, each with its saved disposition.
template <typename Each>
void for_each_signal(Each each) {
  for (const SignalKey& key : kSignalKeys) each(key.signal, on_signal_key, g_previous[key.signal]);
  for (int signal : kStopSignals) each(signal, on_stop, g_previous[signal]);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX && signal < kSignalSlots; ++signal) {
    each(signal, on_stop, g_previous[signal]);
  }
  each(kResumeSignal, on_resume, g_previous[kResumeSignal]);
}

}  // namespace

void deliver_host_signals(KeyInterception* interception, ControlRequests* requests) {
  g_interception.store(interception);
  g_requests.store(requests);
  if (g_installed) return;
  for_each_signal(install);
  g_installed = true;
}

void restore_host_signals() {
  if (!g_installed) return;
  for_each_signal([](int signal, Handler, const struct sigaction& previous) {
    host_calls().sigaction(signal, &previous, nullptr);
  });
  g_interception.store(nullptr);
  g_requests.store(nullptr);
  g_ending_signal.store(false);
  g_installed = false;
}

bool host_ending_signal_received() {
  return g_ending_signal.load();
}

void let_refused_writes_fail() {
  struct sigaction ignored {};
  ignored.sa_handler = SIG_IGN;
  sigemptyset(&ignored.sa_mask);
  host_calls().sigaction(SIGPIPE, &ignored, nullptr);
  host_calls().sigaction(SIGXFSZ, &ignored, nullptr);
}

}  // namespace routecut

#include "platform/host_worker.h"

#include <pthread.h>
#include <sched.h>

#include <csignal>
#include <stdexcept>

namespace routecut {
namespace {

// Tens of microseconds of spinning, then the processor is offered to other
// threads between looks (the one waited for may need it: on a machine with
// few processors it may be ready to run on this very one); after about a
// millisecond without a job the worker sleeps.
constexpr int kSpinsBeforeYielding = 1000;
constexpr int kSpinsBeforeSleep = 20000;

void pause(int spins) {
#if defined(__x86_64__) || defined(__i386__)
  if (spins < kSpinsBeforeYielding) {
    __builtin_ia32_pause();
    return;
  }
#endif
  std::this_thread::yield();
}

}  // namespace

bool HostWorker::processors_to_spare() {
  // The program's thread, a reader and a writer, and one for the rest of the machine.
  constexpr int kProcessorsWanted = 4;
  static const bool enough = [] {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    return sched_getaffinity(0, sizeof allowed, &allowed) == 0 &&
           CPU_COUNT(&allowed) >= kProcessorsWanted;
  }();
  return enough;
}

HostWorker::~HostWorker() {
  if (!thread_.joinable()) return;
  wait();
  request(State::quit);
  thread_.join();
}

void HostWorker::start() {
  if (busy()) throw std::logic_error("a job is already under way");
  if (!thread_.joinable()) {
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    thread_ = std::thread([this] { serve(); });
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
  request(State::asked);
}

void HostWorker::wait() {
  for (int spins = 0; busy(); ++spins) pause(spins);
}

void HostWorker::serve() {
  while (await_request() == State::asked) {
    job_();
    state_.store(State::idle);
  }
}

HostWorker::State HostWorker::await_request() {
  for (int spins = 0;; ++spins) {
    const State now = state_.load();
    if (now != State::idle) return now;
    if (spins == kSpinsBeforeSleep) {
      std::unique_lock lock(mutex_);
      asleep_.store(true);
      woken_.wait(lock, [this] { return state_.load() != State::idle; });
      asleep_.store(false);
      spins = 0;
    }
    pause(spins);
  }
}

void HostWorker::request(State state) {
  state_.store(state);
  if (asleep_.load()) {
    const std::lock_guard lock(mutex_);
    woken_.notify_all();
  }
}

}  // namespace routecut

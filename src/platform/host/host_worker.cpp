#include "platform/host/host_worker.h"

#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <csignal>

namespace routecut {
namespace {

// A worker spins for a job this long after its last one before it sleeps,
// and a caller waiting for a job spins this long before it starts to offer
// the processor to other threads (the one it waits for may need it). Spinning
// goes by the clock: the cost of one spin differs much between processors.
constexpr auto kWorkerSpin = std::chrono::milliseconds(2);
constexpr auto kCallerSpin = std::chrono::milliseconds(1);
// The clock is read once every so many spins.
constexpr unsigned kSpinsPerLook = 256;

void pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Counts spins and tells when a spell of them has lasted `limit`.
class SpinSpell {
 public:
  explicit SpinSpell(std::chrono::steady_clock::duration limit) : limit_(limit) {}
  bool over() {
    if (++spins_ % kSpinsPerLook != 0) return false;
    const auto now = std::chrono::steady_clock::now();
    if (spins_ == kSpinsPerLook) start_ = now;
    return now - start_ >= limit_;
  }
  void restart() { spins_ = 0; }

 private:
  std::chrono::steady_clock::duration limit_;
  std::chrono::steady_clock::time_point start_;
  unsigned spins_ = 0;
};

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
  quit_.store(true);
  wake();
  thread_.join();
}

void HostWorker::start() {
  if (!thread_.joinable()) {
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    thread_ = std::thread([this] { serve(); });
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
  asked_.store(++started_);
  wake();
}

void HostWorker::wait_for(std::uint64_t job) {
  SpinSpell spell(kCallerSpin);
  bool yielding = false;
  while (ended_.load() <= job) {
    yielding = yielding || spell.over();
    if (yielding) {
      std::this_thread::yield();
    } else {
      pause();
    }
  }
}

void HostWorker::serve() {
  const auto asked_for = [this](std::uint64_t next) {
    return asked_.load() > next || quit_.load();
  };
  SpinSpell spell(kWorkerSpin);
  for (std::uint64_t next = 0;;) {
    if (asked_.load() > next) {
      job_(next);
      ended_.store(++next);
      spell.restart();
      continue;
    }
    if (quit_.load()) return;
    if (spell.over()) {
      std::unique_lock lock(mutex_);
      asleep_.store(true);
      woken_.wait(lock, [&] { return asked_for(next); });
      asleep_.store(false);
      spell.restart();
    }
    pause();
  }
}

void HostWorker::wake() {
  if (asleep_.load()) {
    const std::lock_guard lock(mutex_);
    woken_.notify_all();
  }
}

}  // namespace routecut

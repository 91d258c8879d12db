#include "platform/host_worker.h"

#include <pthread.h>

#include <csignal>
#include <stdexcept>

namespace routecut {
namespace {

// About a millisecond of spinning before the worker sleeps.
constexpr int kSpinsBeforeSleep = 20000;

void pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

}  // namespace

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
  while (busy()) pause();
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
    pause();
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

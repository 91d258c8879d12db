/*
 * Makes one write at a time on a second thread, handed over through state_. start fills handle_
 * and bytes_ before it sets asked, the writer stores outcome_ before it sets done, and finish
 * returns state_ to idle. Each store to state_ hands the shared fields to the other side, so it
 * must come after them.
 */
#include "platform/host_write_behind.h"

#include <pthread.h>

#include <csignal>
#include <stdexcept>

namespace routecut {
namespace {

// About a millisecond of spinning before the writer sleeps.
constexpr int kSpinsBeforeSleep = 20000;

void pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

}  // namespace

HostWriteBehind::~HostWriteBehind() {
  if (!thread_.joinable()) return;
  // Without this wait, quit could replace an asked that the writer has not yet seen, and that
  // write would be lost.
  await_outcome();
  request(State::quit);
  thread_.join();
}

void HostWriteBehind::start(HostHandle& handle, std::span<const std::uint8_t> bytes) {
  if (state_.load() != State::idle) throw std::logic_error("a write is already under way");
  if (!thread_.joinable()) {
    // Signals are the main thread's to take: the writer blocks them all.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    // A new thread inherits its creator's mask, so the signals are blocked before the thread
    // exists and the caller's mask is put back after.
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    thread_ = std::thread([this] { serve(); });
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
  handle_ = &handle;
  bytes_.assign(bytes.begin(), bytes.end());
  request(State::asked);
}

bool HostWriteBehind::succeeds() {
  await_outcome();
  return outcome_.error == 0 && outcome_.count == bytes_.size();
}

HostIo HostWriteBehind::finish() {
  if (state_.load() == State::idle) throw std::logic_error("no write under way");
  await_outcome();
  state_.store(State::idle);
  return outcome_;
}

void HostWriteBehind::serve() {
  while (await_request() == State::asked) {
    outcome_ = handle_->write(bytes_);
    state_.store(State::done);
  }
}

HostWriteBehind::State HostWriteBehind::await_request() {
  for (int spins = 0;; ++spins) {
    const State now = state_.load();
    if (now == State::asked || now == State::quit) return now;
    if (spins == kSpinsBeforeSleep) {
      std::unique_lock lock(mutex_);
      // Set before the wait looks at state_, while request stores state_ before it looks here: at
      // least one side sees the other's store, so no request is slept through.
      writer_asleep_.store(true);
      woken_.wait(lock, [this] {
        const State now = state_.load();
        return now == State::asked || now == State::quit;
      });
      writer_asleep_.store(false);
      spins = 0;
    }
    pause();
  }
}

void HostWriteBehind::await_outcome() {
  while (state_.load() == State::asked) pause();
}

void HostWriteBehind::request(State state) {
  state_.store(state);
  if (writer_asleep_.load()) {
    // The lock is free only before the writer's last look at state_ or once it waits, so the
    // notice cannot fall between the two.
    const std::lock_guard lock(mutex_);
    woken_.notify_all();
  }
}

}  // namespace routecut

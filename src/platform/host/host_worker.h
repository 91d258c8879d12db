// A thread of its own that runs jobs one after another while the caller goes on.
//
// Jobs come in quick succession (every few microseconds), far quicker than a
// sleeping thread wakes, so the caller hands jobs over and waits for them by
// spinning on counters, and the worker spins for the next job; it sleeps once
// none has come for a couple of milliseconds. The worker blocks every signal:
// they are the main thread's to take.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace routecut {

class HostWorker {
 public:
  // Whether the process may run on enough processors that the workers'
  // spinning does not take one the program's own thread needs.
  static bool processors_to_spare();

  // `job` runs on the worker once for each start, in the order of the starts,
  // and is given the start's number (0, 1, 2, ...). The thread begins with the
  // first start.
  explicit HostWorker(std::function<void(std::uint64_t)> job) : job_(std::move(job)) {}
  HostWorker(const HostWorker&) = delete;
  HostWorker& operator=(const HostWorker&) = delete;
  // Waits for the jobs started, then ends the thread.
  ~HostWorker();

  // Starts one more job. What it reads must be set before; what it writes
  // may be read once wait_for has seen it end.
  void start();
  // Waits until the job of that number, and every one before it, has ended.
  void wait_for(std::uint64_t job);
  // Waits until every job started has ended.
  void wait() {
    if (started_ > 0) wait_for(started_ - 1);
  }
  [[nodiscard]] std::uint64_t started() const { return started_; }

 private:
  void serve();
  // Wakes the worker if it sleeps.
  void wake();

  std::function<void(std::uint64_t)> job_;
  std::uint64_t started_ = 0;            // the caller's own count of starts
  std::atomic<std::uint64_t> asked_{0};  // the starts, as the worker sees them
  std::atomic<std::uint64_t> ended_{0};  // the jobs that have ended
  std::atomic<bool> quit_{false};
  std::atomic<bool> asleep_{false};
  std::mutex mutex_;  // only for the worker's sleep
  std::condition_variable woken_;
  std::thread thread_;
};

}  // namespace routecut

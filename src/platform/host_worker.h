// A thread of its own that runs one job at a time while the caller goes on.
//
// Jobs come in quick succession (every few microseconds), far quicker than a
// sleeping thread wakes, so the caller hands a job over and waits for it by
// spinning on a flag, and the worker spins for the next job; it sleeps once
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

  // The thread starts with the first job.
  explicit HostWorker(std::function<void()> job) : job_(std::move(job)) {}
  HostWorker(const HostWorker&) = delete;
  HostWorker& operator=(const HostWorker&) = delete;
  // Waits for a job under way, then ends the thread.
  ~HostWorker();

  // Runs the job once on the worker. The job started before must have ended
  // (see wait); what the job reads must be set before, and what it writes
  // may be read only after wait.
  void start();
  // Waits until the job started last has ended.
  void wait();
  [[nodiscard]] bool busy() const { return state_.load() == State::asked; }

 private:
  enum class State : std::uint8_t { idle, asked, quit };

  void serve();
  // The worker's wait for a job or the request to quit, which it gives.
  State await_request();
  // Asks the worker for something, waking it if it sleeps.
  void request(State state);

  std::function<void()> job_;
  std::atomic<State> state_{State::idle};
  std::atomic<bool> asleep_{false};
  std::mutex mutex_;  // only for the worker's sleep
  std::condition_variable woken_;
  std::thread thread_;
};

}  // namespace routecut

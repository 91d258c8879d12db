// A write to a file made by a thread of its own while the program goes on.
//
// One write is under way at a time. Its bytes are copied at the start, so the
// caller may fill its buffer again at once. Writes come in quick succession
// (a block of a few hundred bytes every few microseconds), far quicker than
// a sleeping thread wakes, so each side waits for the other by spinning; the
// writer sleeps only once no write has come for a while.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "platform/host_handle.h"
#include "platform/host_io.h"

namespace routecut {

class HostWriteBehind {
 public:
  HostWriteBehind() = default;
  HostWriteBehind(const HostWriteBehind&) = delete;
  HostWriteBehind& operator=(const HostWriteBehind&) = delete;
  ~HostWriteBehind();

  // Starts writing the bytes to the handle, which nothing else may use until
  // the outcome is taken. No other write may be under way.
  void start(HostHandle& handle, std::span<const std::uint8_t> bytes);
  // Waits for the write under way: whether it wrote every byte.
  bool succeeds();
  // Waits for the write under way and gives its outcome, as HostHandle::write
  // gives it; then no write is under way.
  HostIo finish();

 private:
  enum class State : std::uint8_t { idle, asked, done, quit };

  void serve();
  // The writer's wait for a write to make or the request to quit, which it gives.
  State await_request();
  // The caller's wait for the write under way to finish.
  void await_outcome();
  // Makes a request of the writer, waking it if it sleeps.
  void request(State state);

  std::atomic<State> state_{State::idle};
  std::atomic<bool> writer_asleep_{false};
  std::mutex mutex_;  // only for the writer's sleep
  std::condition_variable woken_;
  std::thread thread_;  // started with the first write
  HostHandle* handle_ = nullptr;
  std::vector<std::uint8_t> bytes_;
  HostIo outcome_;
};

}  // namespace routecut

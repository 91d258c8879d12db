// Test support: the host's system calls counted one by one, any of them made
// to fail as the system may fail it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/host_system_calls.h"

namespace routecut {

// How a call fails: with an errno, or having done part of its work first
// (a write that takes half of its bytes and succeeds; a reservation that
// reserves half of its room and then finds the disk full).
struct HostCallFailure {
  int error = 0;
  bool partial = false;

  [[nodiscard]] std::string name() const;
};

// Which calls fail: the one of this number (counted from 0 from when it is
// asked for) among those of this name (any when empty) on this descriptor
// (any when -1), and the `times` - 1 matching calls after it.
struct HostCallTarget {
  std::string_view name;
  std::size_t number = 0;
  int fd = -1;
  std::size_t times = 1;
};

// One call as it was made.
struct HostCallRecord {
  std::string_view name;
  int fd = -1;  // the descriptor it was made on, when its first argument is one
};

// Puts a table in place that counts every call and fails the one asked for,
// passing the rest to the system; the table before comes back at the end.
class HostFaultyCalls {
 public:
  HostFaultyCalls();
  HostFaultyCalls(const HostFaultyCalls&) = delete;
  HostFaultyCalls& operator=(const HostFaultyCalls&) = delete;
  ~HostFaultyCalls();

  // The calls of the target fail this way. A close that fails has closed
  // its descriptor all the same, as on Linux.
  void fail(const HostCallTarget& target, HostCallFailure failure);
  // The calls since the table was put in place (or since the last forget).
  [[nodiscard]] const std::vector<HostCallRecord>& calls() const { return calls_; }
  // The last call that failed, when one did.
  [[nodiscard]] std::optional<HostCallRecord> failed() const { return failed_; }
  void forget();

  // Whether the call made now fails, and how; counts it.
  std::optional<HostCallFailure> take(std::string_view name, int fd);

 private:
  HostSystemCalls previous_;
  std::vector<HostCallRecord> calls_;
  std::string name_;
  int fd_ = -1;
  std::size_t left_ = 0;  // matching calls still to pass before the first that fails
  std::size_t times_ = 0;
  std::optional<HostCallFailure> failure_;
  std::optional<HostCallRecord> failed_;
};

}  // namespace routecut

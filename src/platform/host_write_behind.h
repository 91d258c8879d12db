// A write to a file made by a thread of its own while the program goes on.
//
// One write is under way at a time. Its bytes are copied at the start, so the
// caller may fill its buffer again at once.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "platform/host_handle.h"
#include "platform/host_io.h"
#include "platform/host_worker.h"

namespace routecut {

class HostWriteBehind {
 public:
  HostWriteBehind() : writer_([this] { outcome_ = handle_->write(bytes_); }) {}

  // Starts writing the bytes to the handle, which nothing else may use until
  // the outcome is taken. No other write may be under way.
  void start(HostHandle& handle, std::span<const std::uint8_t> bytes) {
    if (under_way_) throw std::logic_error("the outcome of the last write is not taken");
    under_way_ = true;
    handle_ = &handle;
    bytes_.assign(bytes.begin(), bytes.end());
    writer_.start();
  }
  // Waits for the write under way: whether it wrote every byte.
  bool succeeds() {
    writer_.wait();
    return outcome_.error == 0 && outcome_.count == bytes_.size();
  }
  // Waits for the write under way and gives its outcome, as HostHandle::write
  // gives it.
  HostIo finish() {
    writer_.wait();
    under_way_ = false;
    return outcome_;
  }

 private:
  HostHandle* handle_ = nullptr;
  std::vector<std::uint8_t> bytes_;
  HostIo outcome_;
  bool under_way_ = false;  // started, and its outcome not yet taken
  HostWorker writer_;  // last: it ends before what its job uses
};

}  // namespace routecut

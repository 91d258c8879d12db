// Writes to a file made by a thread of their own while the program goes on.
//
// Up to kMostWritesBehind writes are under way at a time, made in the order
// started. The bytes of each are copied at its start, so the caller may fill
// its buffer again at once. After a write that fails or falls short, none of
// those started after it is made.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "platform/dos.h"
#include "platform/host/host_handle.h"
#include "platform/host/host_io.h"
#include "platform/host/host_worker.h"

namespace routecut {

class HostWriteBehind {
 public:
  HostWriteBehind() : writer_([this](std::uint64_t number) { make(number); }) {}

  // Starts writing the bytes to the handle, which nothing else may use until
  // the outcomes are taken.
  void start(HostHandle& handle, std::span<const std::uint8_t> bytes) {
    if (under_way() == kMostWritesBehind) throw std::logic_error("too many writes under way");
    Write& write = writes_[writer_.started() % kMostWritesBehind];
    write.handle = &handle;
    write.bytes.assign(bytes.begin(), bytes.end());
    writer_.start();
  }
  [[nodiscard]] std::size_t under_way() const { return writer_.started() - taken_; }

  // Waits for the writes under way: how many of them, from the oldest on,
  // wrote every byte.
  std::size_t whole_writes() {
    writer_.wait();
    std::size_t whole = 0;
    while (whole < under_way() && writes_[(taken_ + whole) % kMostWritesBehind].whole()) ++whole;
    return whole;
  }

  // The outcome of a write, as HostHandle::write gives it, and whether it
  // wrote every byte.
  struct Outcome {
    HostIo io;
    bool whole = false;
  };

  // Waits for the oldest write under way and gives its outcome. When it did
  // not write every byte, the writes after it were never made, and none is
  // under way any more.
  Outcome finish() {
    if (under_way() == 0) throw std::logic_error("no write under way");
    writer_.wait_for(taken_);
    const Write& write = writes_[taken_ % kMostWritesBehind];
    ++taken_;
    const Outcome outcome{write.outcome, write.whole()};
    if (!outcome.whole) {
      writer_.wait();
      taken_ = writer_.started();
      broken_ = false;
    }
    return outcome;
  }

 private:
  struct Write {
    HostHandle* handle = nullptr;
    std::vector<std::uint8_t> bytes;
    HostIo outcome;
    [[nodiscard]] bool whole() const { return outcome.error == 0 && outcome.count == bytes.size(); }
  };

  // The worker's job: the write of that number, unless one before it broke off.
  void make(std::uint64_t number) {
    Write& write = writes_[number % kMostWritesBehind];
    if (broken_) return;
    write.outcome = write.handle->write(write.bytes);
    broken_ = !write.whole();
  }

  std::array<Write, kMostWritesBehind> writes_;
  std::uint64_t taken_ = 0;  // the outcomes taken
  bool broken_ = false;      // the worker's: a write failed, so no more are made
  HostWorker writer_;        // last: it ends before what its job uses
};

}  // namespace routecut

// Standard output as one stream, for the handle and for direct console output
// alike, so that every byte keeps its place in the order it was given.
//
// Bytes wait in a buffer that goes out when it is full and on flush. On a
// terminal they go out at once instead, so they stay in order with whatever
// else draws on the same screen. A write that fails (a closed pipe, a full
// disk) loses its bytes and is otherwise ignored, as the console ignores it.
//
// A terminal, pipe, socket or device that takes nothing is waited on as every
// wait of the host is (host_waits.h). Once a break is asked for, a reader that
// still reads gets every byte, but one that takes nothing for the grace time
// ends the wait: the bytes still waiting are lost, and from then on standard
// output gets only what it takes at once (HostSharedWrites).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

#include "platform/host/host_waits.h"

namespace routecut {

inline constexpr std::size_t kStandardOutputBufferBytes = std::size_t{64} * 1024;

class HostStandardOutput {
 public:
  // Lets refused writes fail for the rest of the process: a reader that went
  // away, or the file-size limit, must make a write fail, not end the program.
  explicit HostStandardOutput(int fd, std::size_t capacity = kStandardOutputBufferBytes);
  HostStandardOutput(const HostStandardOutput&) = delete;
  HostStandardOutput& operator=(const HostStandardOutput&) = delete;
  ~HostStandardOutput() { flush(); }

  void put(std::span<const std::uint8_t> bytes) {
    if (immediate_ || held_ + bytes.size() > capacity_) {
      put_past_buffer(bytes);
      return;
    }
    std::memcpy(buffer_.get() + held_, bytes.data(), bytes.size());
    held_ += bytes.size();
  }
  // put of `first` and then of `second`: the bytes of both, in that order,
  // copied once. Pinned to a put of the joined bytes by
  // HostStandardOutputTest.AJoinedPutGoesOutAsAPutOfTheJoinedBytes.
  void put_joined(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second) {
    if (immediate_ || held_ + first.size() + second.size() > capacity_) [[unlikely]] {
      put_past_buffer(first);
      put_past_buffer(second);
      return;
    }
    std::memcpy(buffer_.get() + held_, first.data(), first.size());
    std::memcpy(buffer_.get() + held_ + first.size(), second.data(), second.size());
    held_ += first.size() + second.size();
  }
  void flush();

 private:
  // put, on a terminal or when the bytes do not fit in the buffer.
  void put_past_buffer(std::span<const std::uint8_t> bytes);
  void write_out(std::span<const std::uint8_t> bytes);

  int fd_;
  bool immediate_;
  // Not a regular file: written without blocking, so that a wait for room
  // ends at a break.
  bool waits_;
  HostSharedWrites writes_;
  std::size_t capacity_;
  // The first held_ bytes wait to go out. Left unfilled, so that the pages a
  // short run never reaches are never touched.
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t held_ = 0;
};

}  // namespace routecut

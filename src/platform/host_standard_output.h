// Standard output as one stream, for the handle and for direct console output
// alike, so that every byte keeps its place in the order it was given.
//
// Bytes wait in a buffer that goes out when it is full and on flush. On a
// terminal they go out at once instead, so they stay in order with whatever
// else draws on the same screen. A write that fails (a closed pipe, a full
// disk) loses its bytes and is otherwise ignored, as the console ignores it.
//
// While a file is written behind the program, the bytes given after the write
// began are held back until it is known to have succeeded; when it failed,
// they never go out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "platform/host_write_behind.h"

namespace routecut {

inline constexpr std::size_t kStandardOutputBufferBytes = std::size_t{64} * 1024;

class HostStandardOutput {
 public:
  // Ignores SIGPIPE for the rest of the process: a reader that went away must
  // make a write fail, not end the program.
  explicit HostStandardOutput(int fd, std::size_t capacity = kStandardOutputBufferBytes);
  HostStandardOutput(const HostStandardOutput&) = delete;
  HostStandardOutput& operator=(const HostStandardOutput&) = delete;
  ~HostStandardOutput() { flush(); }

  void put(std::span<const std::uint8_t> bytes) {
    if (immediate_ || held_ + bytes.size() > capacity_) {
      put_past_buffer(bytes);
      return;
    }
    std::memcpy(buffer_.data() + held_, bytes.data(), bytes.size());
    held_ += bytes.size();
  }
  void flush();
  [[nodiscard]] bool immediate() const { return immediate_; }

  // Holds back the bytes given from now on until the write's outcome is known.
  void hold_for(HostWriteBehind& write) {
    awaited_ = &write;
    mark_ = held_;
  }
  // Ends the hold once the write's outcome is taken; the bytes held back go
  // only when it wrote every byte.
  void release(bool written_whole) {
    if (!written_whole) held_ = mark_;
    awaited_ = nullptr;
    dropping_ = false;
  }

 private:
  // Learns, before bytes go out, whether the write held for has succeeded.
  void settle_hold();

  // put, on a terminal or when the bytes do not fit in the buffer.
  void put_past_buffer(std::span<const std::uint8_t> bytes);

  int fd_;
  bool immediate_;
  std::size_t capacity_;
  std::vector<std::uint8_t> buffer_;  // the first held_ bytes wait to go out
  std::size_t held_ = 0;
  HostWriteBehind* awaited_ = nullptr;  // the write bytes are held back for
  std::size_t mark_ = 0;                // the bytes before it, which may go out
  bool dropping_ = false;               // it failed: the bytes after the mark never go
};

}  // namespace routecut

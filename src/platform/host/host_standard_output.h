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

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "platform/host/host_write_behind.h"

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
    std::memcpy(buffer_.data() + held_, bytes.data(), bytes.size());
    held_ += bytes.size();
  }
  void flush();
  [[nodiscard]] bool immediate() const { return immediate_; }

  // Holds back the bytes given from now on until the outcome of the write
  // just started is known.
  void hold_for(HostWriteBehind& writes) {
    writes_ = &writes;
    marks_[(first_mark_ + marks_held_) % kMostWritesBehind] = held_;
    ++marks_held_;
  }
  // Ends the hold of the oldest write once its outcome is taken. When it did
  // not write every byte, what was given after it began never goes out, and
  // no hold is left: the writes after it are never made.
  void release(bool written_whole) {
    if (marks_held_ == 0) return;
    if (!written_whole) {
      held_ = marks_[first_mark_];
      marks_held_ = 0;
      let_go_ = 0;
      dropping_ = false;
      return;
    }
    first_mark_ = (first_mark_ + 1) % kMostWritesBehind;
    --marks_held_;
    if (let_go_ > 0) --let_go_;
  }

 private:
  // Learns, before bytes go out, whether the writes held for have succeeded.
  void settle_hold();

  // put, on a terminal or when the bytes do not fit in the buffer.
  void put_past_buffer(std::span<const std::uint8_t> bytes);

  int fd_;
  bool immediate_;
  std::size_t capacity_;
  std::vector<std::uint8_t> buffer_;  // the first held_ bytes wait to go out
  std::size_t held_ = 0;
  HostWriteBehind* writes_ = nullptr;  // the writes bytes are held back for
  // For each write under way, from the oldest on, how many bytes were held
  // when it began: those may go out once the writes before it succeeded.
  std::array<std::size_t, kMostWritesBehind> marks_{};
  std::size_t first_mark_ = 0;
  std::size_t marks_held_ = 0;
  std::size_t let_go_ = 0;  // the oldest marks, of writes known to be whole, hold nothing back
  bool dropping_ = false;   // a write failed: the bytes after drop_mark_ never go
  std::size_t drop_mark_ = 0;
};

}  // namespace routecut

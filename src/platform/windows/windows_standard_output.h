// Standard output as one stream, for the handle and for direct console output
// alike, so that every byte keeps its place in the order it was given.
//
// Bytes wait in a buffer that goes out when it is full and on flush; on a
// console they go out at once, so that they stay in order with what the
// display draws. A write that fails (a closed pipe, a
// full disk) loses its bytes and is otherwise ignored, as the console ignores
// it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace routecut {

class WindowsStandardOutput {
 public:
  explicit WindowsStandardOutput(void* handle);
  WindowsStandardOutput(const WindowsStandardOutput&) = delete;
  WindowsStandardOutput& operator=(const WindowsStandardOutput&) = delete;
  ~WindowsStandardOutput() { flush(); }

  void put(std::span<const std::uint8_t> bytes);
  void flush();

 private:
  void write_out(std::span<const std::uint8_t> bytes) const;

  void* handle_;
  bool immediate_;
  std::vector<std::uint8_t> buffer_;
};

}  // namespace routecut

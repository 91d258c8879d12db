// Reading a regular file in large blocks while the caller asks for small ones.
//
// Each read hands out exactly the bytes and the count that the same read made
// directly on the file would give: the requested count while the file has
// that many bytes left, the rest of the file at its end, 0 after it. The end
// is not remembered, so bytes added to the file later are still found.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/host/host_io.h"

namespace routecut {

inline constexpr std::size_t kReadAheadBytes = std::size_t{64} * 1024;

class HostReadAhead {
 public:
  // An error after some bytes were delivered is held back: the bytes come
  // first, and the next read meets the error again.
  HostIo read(int fd, std::span<std::uint8_t> buffer);

  // Sets the file position just after the bytes handed out, so that a write,
  // a cut or a seek acts where the caller stands, and forgets what was read
  // ahead. Returns 0 or the errno.
  int give_back(int fd);

 private:
  // Fills the block with the bytes from its end on; false at the end of the
  // file or on a failure, whose errno goes to `error`.
  bool refill(int fd, int& error);

  // Made at the first read and not cleared: only the bytes read into it mean
  // anything, and a short file then touches few of its pages.
  std::unique_ptr<std::uint8_t[]> block_;
  std::size_t held_ = 0;
  std::size_t next_ = 0;
  off_t block_end_ = -1;  // the file offset after the block; -1 until reading starts
};

}  // namespace routecut

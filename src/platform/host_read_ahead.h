// Reading a regular file in large blocks while the caller asks for small ones.
//
// Each read hands out exactly the bytes and the count that the same read made
// directly on the file would give: the requested count while the file has
// that many bytes left, the rest of the file at its end, 0 after it. The end
// is not remembered, so bytes added to the file later are still found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/host_io.h"

namespace routecut {

inline constexpr std::size_t kReadAheadBytes = std::size_t{64} * 1024;

class HostReadAhead {
 public:
  // An error after some bytes were delivered is held back: the bytes come
  // first, and the next read meets the error again.
  HostIo read(int fd, std::span<std::uint8_t> buffer);

  // Moves the file position back over the bytes read ahead and not yet handed
  // out, so that a write, a cut or a seek acts where the caller stands.
  // Returns 0 or the errno.
  int give_back(int fd);

 private:
  std::vector<std::uint8_t> block_;
  std::size_t held_ = 0;
  std::size_t next_ = 0;
};

}  // namespace routecut

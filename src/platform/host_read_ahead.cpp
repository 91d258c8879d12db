/*
 * Serves small reads from one block, refilled once next_ reaches held_, and can move the file
 * offset back to where the caller stands.
 */
#include "platform/host_read_ahead.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace routecut {

HostIo HostReadAhead::read(int fd, std::span<std::uint8_t> buffer) {
  HostIo delivered;
  while (delivered.count < buffer.size()) {
    if (next_ == held_) {
      block_.resize(kReadAheadBytes);
      const HostIo io = read_once(fd, block_);
      if (io.error != 0 && delivered.count == 0) {
        return io;
      }
      // held_ and next_ stay equal on this path, so the next call asks the file again.
      if (io.error != 0 || io.count == 0) {
        break;
      }
      held_ = io.count;
      next_ = 0;
    }
    const std::size_t take = std::min(held_ - next_, buffer.size() - delivered.count);
    std::copy_n(block_.begin() + static_cast<std::ptrdiff_t>(next_), take,
                buffer.begin() + static_cast<std::ptrdiff_t>(delivered.count));
    next_ += take;
    delivered.count += take;
  }
  return delivered;
}

int HostReadAhead::give_back(int fd) {
  const std::size_t unread = held_ - next_;
  // With 65536 bytes held and 100 handed out, the offset moves back 65436. When the seek fails,
  // the block keeps its unread bytes.
  if (unread != 0 && ::lseek(fd, -static_cast<off_t>(unread), SEEK_CUR) < 0) {
    return errno;
  }
  held_ = next_ = 0;
  return 0;
}

}  // namespace routecut

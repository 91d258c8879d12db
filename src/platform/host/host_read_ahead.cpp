/*
 * Serves reads from a block fetched ahead by offset, which leaves the descriptor's own position
 * behind. The block's unread part runs from next_ to held_, and block_end_ is the file offset just
 * past it, negative while unknown. Before other code uses the descriptor's position, give_back
 * must set it to the first byte not handed out.
 */
#include "platform/host/host_read_ahead.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/host/host_system_calls.h"

namespace routecut {

HostIo HostReadAhead::read(int fd, std::span<std::uint8_t> buffer) {
  // Mostly the block holds the whole request: one copy, no refill to decide.
  if (buffer.size() <= held_ - next_) {
    std::copy_n(block_.get() + next_, buffer.size(), buffer.begin());
    next_ += buffer.size();
    return {buffer.size(), 0};
  }
  HostIo delivered;
  while (delivered.count < buffer.size()) {
    if (next_ == held_) {
      int error = 0;
      if (!refill(fd, error)) {
        // An error after some bytes were delivered yields a short count; the next read tries the
        // refill again.
        if (error != 0 && delivered.count == 0) {
          return {0, error};
        }
        break;
      }
    }
    const std::size_t take = std::min(held_ - next_, buffer.size() - delivered.count);
    std::copy_n(block_.get() + next_, take,
                buffer.begin() + static_cast<std::ptrdiff_t>(delivered.count));
    next_ += take;
    delivered.count += take;
  }
  return delivered;
}

bool HostReadAhead::refill(int fd, int& error) {
  if (block_end_ < 0) {
    block_end_ = host_calls().lseek(fd, 0, SEEK_CUR);
    if (block_end_ < 0) {
      error = errno;
      return false;
    }
  }
  if (!block_) block_ = std::make_unique_for_overwrite<std::uint8_t[]>(kReadAheadBytes);
  const HostIo io = read_at(fd, std::span(block_.get(), kReadAheadBytes), block_end_);
  error = io.error;
  if (io.error != 0 || io.count == 0) {
    return false;
  }
  held_ = io.count;
  next_ = 0;
  block_end_ += static_cast<off_t>(held_);
  return true;
}

int HostReadAhead::give_back(int fd) {
  if (block_end_ >= 0) {
    // With block_end_ at 1000, held_ at 1000 and next_ at 100, 900 bytes are unread and the
    // position becomes 100.
    const off_t handed_out = block_end_ - static_cast<off_t>(held_ - next_);
    if (host_calls().lseek(fd, handed_out, SEEK_SET) < 0) {
      return errno;
    }
  }
  held_ = next_ = 0;
  block_end_ = -1;
  return 0;
}

}  // namespace routecut

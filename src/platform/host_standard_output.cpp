/*
 * Gathers bytes up to capacity_ before handing them to write_fully, or writes them at once when
 * the descriptor is a terminal.
 */
#include "platform/host_standard_output.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>

#include "platform/host_io.h"

namespace routecut {

// A capacity of 0 becomes 1, since put would otherwise take no bytes per turn and never end.
HostStandardOutput::HostStandardOutput(int fd, std::size_t capacity)
    : fd_(fd), immediate_(::isatty(fd) != 0), capacity_(std::max<std::size_t>(capacity, 1)) {
  std::signal(SIGPIPE, SIG_IGN);
  buffer_.reserve(capacity_);
}

void HostStandardOutput::put(std::span<const std::uint8_t> bytes) {
  if (immediate_) {
    write_fully(fd_, bytes);
    return;
  }
  while (!bytes.empty()) {
    // A buffer just filled waits for the next byte: with capacity 4, putting 6 bytes writes 4 and
    // keeps 2.
    if (buffer_.size() == capacity_) {
      flush();
    }
    const std::size_t take = std::min(capacity_ - buffer_.size(), bytes.size());
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
    bytes = bytes.subspan(take);
  }
}

void HostStandardOutput::flush() {
  write_fully(fd_, buffer_);
  buffer_.clear();
}

}  // namespace routecut

#include "platform/host/host_io.h"

#include <unistd.h>

#include <cerrno>

#include "platform/host/host_system_calls.h"

namespace routecut {
namespace {

// Makes one transfer, again as long as a signal interrupts it.
template <typename Transfer>
HostIo retried(Transfer transfer) {
  for (;;) {
    const ssize_t n = transfer();
    if (n >= 0) {
      return {static_cast<std::size_t>(n), 0};
    }
    if (errno != EINTR) {
      return {0, errno};
    }
  }
}

}  // namespace

HostIo read_once(int fd, std::span<std::uint8_t> buffer) {
  return retried([&] { return host_calls().read(fd, buffer.data(), buffer.size()); });
}

HostIo read_at(int fd, std::span<std::uint8_t> buffer, off_t offset) {
  return retried([&] { return host_calls().pread(fd, buffer.data(), buffer.size(), offset); });
}

HostIo write_fully(int fd, std::span<const std::uint8_t> bytes) {
  HostIo io;
  while (io.count < bytes.size()) {
    const ssize_t n = host_calls().write(fd, bytes.data() + io.count, bytes.size() - io.count);
    if (n > 0) {
      io.count += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      io.error = errno;
      break;
    } else if (n == 0) {
      // The host took nothing without saying why: the device is full.
      io.error = ENOSPC;
      break;
    }
  }
  return io;
}

}  // namespace routecut

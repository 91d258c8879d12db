#include "platform/host/host_file_descriptor.h"

#include <unistd.h>

#include <cerrno>

#include "platform/host/host_system_calls.h"

namespace routecut {

HostFd& HostFd::operator=(HostFd&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

HostFd::~HostFd() {
  close();
}

int HostFd::close() {
  if (fd_ < 0) {
    return 0;
  }
  // The descriptor is released even when close reports an error (EINTR
  // included), so it is never closed twice.
  const int result = host_calls().close(std::exchange(fd_, -1));
  return result == 0 ? 0 : errno;
}

}  // namespace routecut

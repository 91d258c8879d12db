// Ownership of one host file descriptor: it is closed when its owner goes.
#pragma once

#include <utility>

namespace routecut {

class HostFd {
 public:
  HostFd() = default;
  explicit HostFd(int fd) : fd_(fd) {}
  HostFd(HostFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  HostFd& operator=(HostFd&& other) noexcept;
  HostFd(const HostFd&) = delete;
  HostFd& operator=(const HostFd&) = delete;
  ~HostFd();

  [[nodiscard]] int get() const { return fd_; }

  // Closes the descriptor now; returns 0, or the errno of the close (the
  // descriptor is gone either way).
  int close();

 private:
  int fd_ = -1;
};

}  // namespace routecut

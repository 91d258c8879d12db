// Test support: a host pipe whose ends close with it, and a reader that takes
// what the pipe holds without waiting for more.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/host/host_file_descriptor.h"

namespace routecut {

struct HostTestPipe {
  HostTestPipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe2 failed");
    }
    read_end = HostFd(ends[0]);
    write_end = HostFd(ends[1]);
  }

  // Everything the pipe holds now.
  [[nodiscard]] std::string drain() const {
    ::fcntl(read_end.get(), F_SETFL, O_NONBLOCK);
    std::string text;
    char chunk[256];
    ssize_t n = 0;
    while ((n = ::read(read_end.get(), chunk, sizeof chunk)) > 0) {
      text.append(chunk, static_cast<std::size_t>(n));
    }
    return text;
  }

  HostFd read_end;
  HostFd write_end;
};

inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace routecut

// Test support: a pseudo-terminal, whose terminal side stands in for the
// console.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/host/host_file_descriptor.h"

namespace routecut {

struct HostTestTerminal {
  HostTestTerminal() : controller(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    if (controller.get() < 0 || ::grantpt(controller.get()) != 0 ||
        ::unlockpt(controller.get()) != 0) {
      return;
    }
    if (const char* found = ::ptsname(controller.get())) {
      name = found;
      terminal = HostFd(::open(found, O_RDWR | O_NOCTTY | O_CLOEXEC));
    }
  }

  [[nodiscard]] bool available() const { return terminal.get() >= 0; }

  // Waits for `count` bytes written to the terminal side.
  [[nodiscard]] std::string take(std::size_t count) const {
    std::string text;
    char c = 0;
    while (text.size() < count && ::read(controller.get(), &c, 1) == 1) {
      text += c;
    }
    return text;
  }

  HostFd controller;
  HostFd terminal;
  std::string name;  // of the terminal side, for another process to open
};

}  // namespace routecut

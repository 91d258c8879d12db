// The printer on the host: a file or a command named by the environment
// variable ROUTECUT_PRINTER. A name that begins with '|' is a command run by
// the shell, which gets the printed bytes on its standard input; any other
// name is a file the bytes are appended to. The bytes are printed as they
// are. With no name the printer is not ready.
#pragma once

#include <cstdio>
#include <string>

#include "platform/printer.h"

namespace routecut {

class HostPrinter : public Printer {
 public:
  // The target as ROUTECUT_PRINTER gives it; null or empty for none. It is
  // opened when the first byte is printed.
  explicit HostPrinter(const char* target);
  HostPrinter(const HostPrinter&) = delete;
  HostPrinter& operator=(const HostPrinter&) = delete;
  ~HostPrinter() override;

  std::optional<std::uint8_t> print(std::span<const std::uint8_t> bytes) override;

 private:
  bool open();
  bool write_all(std::span<const std::uint8_t> bytes);

  std::string target_;
  int file_ = -1;
  std::FILE* command_ = nullptr;
};

}  // namespace routecut

// The printer on Windows: a file or a command named by the environment
// variable ROUTECUT_PRINTER, and the system's printer device PRN when it is
// unset. A name that begins with '|' is a command run by the command
// interpreter, which gets the printed bytes on its standard input; any other
// name is a file the bytes are appended to, or a device such as PRN or LPT2.
// The bytes are printed as they are.
#pragma once

#include <cstdio>
#include <string>

#include "platform/printer.h"

namespace routecut {

class WindowsPrinter : public Printer {
 public:
  // The target as ROUTECUT_PRINTER gives it; null or empty for PRN. It is
  // opened when the first byte is printed.
  explicit WindowsPrinter(const char* target);
  WindowsPrinter(const WindowsPrinter&) = delete;
  WindowsPrinter& operator=(const WindowsPrinter&) = delete;
  ~WindowsPrinter() override;

  std::optional<std::uint8_t> print(std::span<const std::uint8_t> bytes) override;

 private:
  // Nothing when the printer is open, else the critical error of opening it.
  std::optional<std::uint8_t> open();
  std::optional<std::uint8_t> write_all(std::span<const std::uint8_t> bytes);

  std::string target_;
  void* file_ = nullptr;
  std::FILE* command_ = nullptr;
};

}  // namespace routecut

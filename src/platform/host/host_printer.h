// The printer on the host: a file or a command named by the environment
// variable ROUTECUT_PRINTER. A name that begins with '|' is a command run by
// the shell, which gets the printed bytes on its standard input; any other
// name is a file the bytes are appended to. The bytes are printed as they
// are. With no name the printer is not ready.
//
// The printer never holds the program for good: it is opened without
// waiting (a FIFO that no one reads is not ready), a printer that takes
// nothing for the printer's time-out is not ready either, as a printer
// that is switched off, and a break ends any wait on it at once, the bytes
// of that print being dropped.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/printer.h"

namespace routecut {

// How long a printer may take nothing before it counts as not ready.
inline constexpr int kPrinterTimeoutMilliseconds = 5000;

class HostPrinter : public Printer {
 public:
  // The target as ROUTECUT_PRINTER gives it; null or empty for none. It is
  // opened when the first byte is printed.
  explicit HostPrinter(const char* target, int timeout_milliseconds = kPrinterTimeoutMilliseconds);
  HostPrinter(const HostPrinter&) = delete;
  HostPrinter& operator=(const HostPrinter&) = delete;
  // A command gets the end of its input and the printer's time-out to end;
  // one still running then is left to end on its own.
  ~HostPrinter() override;

  std::optional<std::uint8_t> print(std::span<const std::uint8_t> bytes) override;

 private:
  bool open();
  bool start_command();
  void end_command();

  std::string target_;
  int timeout_milliseconds_;
  int output_ = -1;  // the file, or the pipe to the command; never blocks
  pid_t command_ = -1;
};

}  // namespace routecut

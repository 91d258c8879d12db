// The one table that turns Windows error codes (GetLastError) into the
// system's own. Most are the same numbers; the device errors 19 to 31 are
// the critical errors 0 to 12.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/dos.h"

namespace routecut {

struct WindowsErrorCode {
  std::uint16_t error = dos_error::kNone;     // what the call returns
  std::uint16_t extended = dos_error::kNone;  // what extended_error reports
  // Set when the system meets this as a critical error instead of returning it.
  std::optional<std::uint8_t> critical;
};

[[nodiscard]] WindowsErrorCode translate_windows_error(unsigned long windows_error);

// A write that meets one of these has filled the disk: it is cut short, it
// does not fail.
[[nodiscard]] bool is_disk_full(unsigned long windows_error);

}  // namespace routecut

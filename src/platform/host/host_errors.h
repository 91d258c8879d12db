// The one table that turns host errors (errno values) into the system's own
// error codes.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/dos.h"

namespace routecut {

// The extended error code of a critical error is this plus the critical
// error's code (19 for a write-protected disk).
inline constexpr std::uint16_t kFirstCriticalExtendedError = 19;

struct HostErrorCode {
  std::uint16_t error = dos_error::kNone;     // what the call returns
  std::uint16_t extended = dos_error::kNone;  // what extended_error reports
  // Set when the system meets this as a critical error instead of returning it.
  std::optional<std::uint8_t> critical;
};

HostErrorCode translate_host_error(int host_errno);

// A write that meets one of these has filled the disk: it is cut short, it
// does not fail.
bool is_disk_full(int host_errno);

}  // namespace routecut

// The program's critical-error handler: a device error met by the system
// abandons the system call and raises the run-time error that fits it; and
// what the system's extended error of a failed call tells.
#pragma once

#include "errors/run_time_error.h"
#include "platform/dos.h"

namespace routecut {

// Whether the system can give the extended error of a failed call (version 3 or later).
[[nodiscard]] bool has_extended_error(Dos& dos);

// Whether the last failed call met a sharing or a lock violation; never on a
// system without extended errors.
[[nodiscard]] bool sharing_or_lock_violation(Dos& dos);

// The run-time error for a critical error, by the system's error code and
// the kind of device.
[[nodiscard]] ErrorNumber critical_error_number(Dos& dos, const CriticalError& failure);

// Raises that error; resets the disk buffers first for a write-protected disk.
[[noreturn]] void handle_critical_error(Dos& dos, const CriticalError& failure);

}  // namespace routecut

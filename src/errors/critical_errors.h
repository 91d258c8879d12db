// The program's critical-error handler: a device error met by the system
// abandons the system call and raises the run-time error that fits it.
#pragma once

#include "errors/run_time_error.h"
#include "platform/dos.h"

namespace routecut {

// The run-time error for a critical error, by the system's error code and
// the kind of device.
[[nodiscard]] ErrorNumber critical_error_number(Dos& dos, const CriticalError& failure);

// Raises that error; resets the disk buffers first for a write-protected disk.
[[noreturn]] void handle_critical_error(Dos& dos, const CriticalError& failure);

}  // namespace routecut

// The run-time error for a file access that the system refused.
#pragma once

#include "errors/run_time_error.h"
#include "platform/dos.h"

namespace routecut {

// Whether the system can give the extended error of a failed call (version 3 or later).
[[nodiscard]] bool has_extended_error(Dos& dos);

// 70 "Permission denied" when the system reports a sharing or lock violation,
// otherwise 75 "Path/File access error".
[[nodiscard]] ErrorNumber access_refusal_error(Dos& dos);

}  // namespace routecut

// The run-time error for a file access that the system refused.
#pragma once

#include "errors/run_time_error.h"
#include "platform/dos.h"

namespace routecut {

// 70 "Permission denied" when the system reports a sharing or lock violation,
// otherwise 75 "Path/File access error".
[[nodiscard]] ErrorNumber access_refusal_error(Dos& dos);

}  // namespace routecut

// What the system's extended error of a failed call tells.
#pragma once

#include "platform/dos.h"

namespace routecut {

// Whether the system can give the extended error of a failed call (version 3 or later).
[[nodiscard]] bool has_extended_error(Dos& dos);

// Whether the last failed call met a sharing or a lock violation; never on a
// system without extended errors.
[[nodiscard]] bool sharing_or_lock_violation(Dos& dos);

}  // namespace routecut

// Failures of the host's resources: memory, or a thread or other system
// object that the host could not make. The program meets them as run-time
// error 7, "Out of memory", never as an abort.
#pragma once

#include <exception>

namespace routecut {

// Whether the exception is a failure of the host's resources.
[[nodiscard]] bool is_resource_failure(const std::exception_ptr& failure);

}  // namespace routecut

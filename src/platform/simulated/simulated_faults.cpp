/*
 * Hands a simulated call the first waiting fault that matches its kind and path, and removes that
 * fault on delivery.
 */
#include "platform/simulated/simulated_faults.h"

#include "platform/simulated/simulated_file_system.h"

namespace routecut {

std::optional<SimulatedFault> SimulatedFaults::take(SimulatedCall call, std::string_view path) {
  for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
    if (it->call != call) continue;
    if (!it->path.empty() &&
        SimulatedFileSystem::key_of(it->path) != SimulatedFileSystem::key_of(path)) {
      continue;
    }
    // Only the first match is counted down; later matching faults wait until it is delivered.
    if (it->skip > 0) {
      --it->skip;
      return std::nullopt;
    }
    SimulatedFault fault = std::move(*it);
    waiting_.erase(it);
    return fault;
  }
  return std::nullopt;
}

}  // namespace routecut

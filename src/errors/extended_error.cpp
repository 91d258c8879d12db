/*
 * Asks for the extended error only once the major version is known to be 3 or later, then compares
 * it with the two violation codes.
 */
#include "errors/extended_error.h"

namespace routecut {
namespace {

constexpr std::uint8_t kFirstVersionWithExtendedError = 3;

}  // namespace

bool has_extended_error(Dos& dos) {
  return dos.version().major >= kFirstVersionWithExtendedError;
}

bool sharing_or_lock_violation(Dos& dos) {
  if (!has_extended_error(dos)) return false;
  const std::uint16_t extended = dos.extended_error();
  return extended == dos_error::kSharingViolation || extended == dos_error::kLockViolation;
}

}  // namespace routecut

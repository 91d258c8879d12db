#include "files/access_refusal.h"

namespace routecut {
namespace {

constexpr std::uint8_t kFirstVersionWithExtendedError = 3;

}  // namespace

bool has_extended_error(Dos& dos) {
  return dos.version().major >= kFirstVersionWithExtendedError;
}

ErrorNumber access_refusal_error(Dos& dos) {
  if (has_extended_error(dos)) {
    const std::uint16_t extended = dos.extended_error();
    if (extended == dos_error::kSharingViolation || extended == dos_error::kLockViolation) {
      return error::kPermissionDenied;
    }
  }
  return error::kPathFileAccessError;
}

}  // namespace routecut

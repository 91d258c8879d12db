/*
 * Turns a device failure into a run-time error in two stages: a sharing or lock violation in the
 * extended error decides first, and otherwise the failure's code does, in two cases together with
 * the kind of device. handle_critical_error raises the result and does not return.
 */
#include "errors/critical_errors.h"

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

ErrorNumber critical_error_number(Dos& dos, const CriticalError& failure) {
  // Outranks the code: a drive that is not ready gives kPermissionDenied when the extended error
  // is a lock violation.
  if (sharing_or_lock_violation(dos)) return error::kPermissionDenied;
  // A device that is not a character device counts as a disk drive.
  const bool disk_drive = failure.on_disk_drive || !failure.character_device;
  switch (failure.code) {
    case critical_error::kWriteProtected:
      return error::kPermissionDenied;
    case critical_error::kBadUnit:
      return error::kDeviceUnavailable;
    case critical_error::kOutOfPaper:
      return error::kOutOfPaper;
    case critical_error::kWriteFault:
      return error::kDeviceFault;
    case critical_error::kNotReady:
      return disk_drive ? error::kDiskNotReady : error::kDeviceTimeout;
    case critical_error::kUnknownMedium:
      return disk_drive ? error::kDiskMediaError : error::kDeviceIoError;
    default:
      return error::kDeviceIoError;
  }
}

void handle_critical_error(Dos& dos, const CriticalError& failure) {
  // Worked out before reset_disk, because the extended error describes the last failed call.
  const ErrorNumber number = critical_error_number(dos, failure);
  if (failure.code == critical_error::kWriteProtected) dos.reset_disk();
  raise_error(number);
}

}  // namespace routecut

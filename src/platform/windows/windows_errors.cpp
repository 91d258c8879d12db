/*
 * Turns a Windows error code into the returned and extended codes a caller sees, plus a critical
 * error number for device failures. The device range is settled by arithmetic before the table is
 * searched, and a code found in neither place becomes an access denial. The full-disk test stands
 * apart from the translation, because the translated result no longer tells a full disk from other
 * refusals by its returned code.
 */
#include "platform/windows/windows_errors.h"

#include <windows.h>

#include <algorithm>
#include <iterator>

namespace routecut {
namespace {

struct Translation {
  unsigned long windows_error;
  WindowsErrorCode code;
};

// One number serves as both the returned and the extended error, as with 2 and 2 for a missing
// file.
constexpr WindowsErrorCode plain(std::uint16_t error) {
  return {error, error, std::nullopt};
}
// The returned code is access denied while the extended one keeps the cause: a sharing violation
// gives 5 and 32.
constexpr WindowsErrorCode refused(std::uint16_t extended) {
  return {dos_error::kAccessDenied, extended, std::nullopt};
}

// Anything not listed, and not a device error, is an access denial.
constexpr Translation kTranslations[] = {
    {ERROR_FILE_NOT_FOUND, plain(dos_error::kFileNotFound)},
    {ERROR_PATH_NOT_FOUND, plain(dos_error::kPathNotFound)},
    // Names Windows cannot take, and paths through something that is no folder.
    {ERROR_INVALID_NAME, plain(dos_error::kPathNotFound)},
    {ERROR_BAD_PATHNAME, plain(dos_error::kPathNotFound)},
    {ERROR_FILENAME_EXCED_RANGE, plain(dos_error::kPathNotFound)},
    {ERROR_DIRECTORY, plain(dos_error::kPathNotFound)},
    {ERROR_BAD_NETPATH, plain(dos_error::kPathNotFound)},
    {ERROR_BAD_NET_NAME, plain(dos_error::kPathNotFound)},
    {ERROR_TOO_MANY_OPEN_FILES, plain(dos_error::kTooManyOpenFiles)},
    {ERROR_INVALID_HANDLE, plain(dos_error::kInvalidHandle)},
    {ERROR_INVALID_DRIVE, plain(dos_error::kInvalidDrive)},
    {ERROR_NOT_SAME_DEVICE, plain(dos_error::kNotSameDevice)},
    {ERROR_SHARING_VIOLATION, refused(dos_error::kSharingViolation)},
    {ERROR_LOCK_VIOLATION, refused(dos_error::kLockViolation)},
    // Outside a write, a full disk means no room for a new entry.
    {ERROR_DISK_FULL, refused(dos_error::kCannotMake)},
    {ERROR_HANDLE_DISK_FULL, refused(dos_error::kCannotMake)},
};

}  // namespace

WindowsErrorCode translate_windows_error(unsigned long windows_error) {
  // Both ends belong to the range: 19 gives critical error 0, 21 gives 2 and 31 gives 12, while 36
  // goes on to the table.
  if (windows_error >= ERROR_WRITE_PROTECT && windows_error <= ERROR_GEN_FAILURE) {
    const auto code = static_cast<std::uint16_t>(windows_error);
    return {dos_error::kAccessDenied, code,
            static_cast<std::uint8_t>(windows_error - ERROR_WRITE_PROTECT)};
  }
  const auto* found =
      std::find_if(std::begin(kTranslations), std::end(kTranslations),
                   [&](const Translation& t) { return t.windows_error == windows_error; });
  // The end of the table holds no entry, so it must be ruled out before the code is read.
  return found == std::end(kTranslations) ? plain(dos_error::kAccessDenied) : found->code;
}

bool is_disk_full(unsigned long windows_error) {
  return windows_error == ERROR_DISK_FULL || windows_error == ERROR_HANDLE_DISK_FULL;
}

}  // namespace routecut

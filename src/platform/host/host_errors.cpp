#include "platform/host/host_errors.h"

#include <algorithm>
#include <cerrno>
#include <iterator>

namespace routecut {
namespace {

struct Translation {
  int host_errno;
  HostErrorCode code;
};

constexpr HostErrorCode plain(std::uint16_t error) {
  return {error, error, std::nullopt};
}
constexpr HostErrorCode refused(std::uint16_t extended) {
  return {dos_error::kAccessDenied, extended, std::nullopt};
}
constexpr HostErrorCode critical(std::uint8_t code) {
  return {dos_error::kAccessDenied, static_cast<std::uint16_t>(kFirstCriticalExtendedError + code),
          code};
}

// Anything not listed is an access denial.
constexpr Translation kTranslations[] = {
    {ENOENT, plain(dos_error::kFileNotFound)},
    // Also what a path gives that leads through no folder, or out of drive C:
    // (kOutsideTheDrive).
    {ENOTDIR, plain(dos_error::kPathNotFound)},
    {ENAMETOOLONG, plain(dos_error::kPathNotFound)},
    {ELOOP, plain(dos_error::kPathNotFound)},
    {EMFILE, plain(dos_error::kTooManyOpenFiles)},
    {ENFILE, plain(dos_error::kTooManyOpenFiles)},
    {EXDEV, plain(dos_error::kNotSameDevice)},
    // A running program cannot be opened for writing: the host's sharing rule.
    {ETXTBSY, refused(dos_error::kSharingViolation)},
    // A region locked by another process.
    {EAGAIN, refused(dos_error::kLockViolation)},
#if EWOULDBLOCK != EAGAIN
    {EWOULDBLOCK, refused(dos_error::kLockViolation)},
#endif
    // Outside a write, a full disk, quota or file-size limit means no room for
    // a new entry.
    {ENOSPC, refused(dos_error::kCannotMake)},
    {EDQUOT, refused(dos_error::kCannotMake)},
    {EFBIG, refused(dos_error::kCannotMake)},
    {EROFS, critical(critical_error::kWriteProtected)},
    {EIO, critical(critical_error::kGeneralFailure)},
};

}  // namespace

HostErrorCode translate_host_error(int host_errno) {
  const auto* found =
      std::find_if(std::begin(kTranslations), std::end(kTranslations),
                   [&](const Translation& t) { return t.host_errno == host_errno; });
  return found == std::end(kTranslations) ? plain(dos_error::kAccessDenied) : found->code;
}

bool is_disk_full(int host_errno) {
  return host_errno == ENOSPC || host_errno == EDQUOT || host_errno == EFBIG;
}

}  // namespace routecut

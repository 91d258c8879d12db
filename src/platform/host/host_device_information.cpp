/*
 * Classifies a host descriptor by its file type: fstat decides between file and character device,
 * then isatty and a comparison with /dev/null pick the extra bits.
 */
#include "platform/host/host_device_information.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos.h"
#include "platform/host/host_paths.h"
#include "platform/host/host_system_calls.h"

namespace routecut {
namespace {

bool is_null_device(const struct stat& device) {
  struct stat null_device {};
  // st_rdev identifies the device behind a node, so another node of the null device matches too; a
  // failing stat counts as no match.
  return host_calls().stat("/dev/null", &null_device) == 0 && S_ISCHR(null_device.st_mode) &&
         null_device.st_rdev == device.st_rdev;
}

}  // namespace

std::optional<std::uint16_t> host_device_information(int fd) {
  struct stat status {};
  if (host_calls().fstat(fd, &status) != 0) {
    return std::nullopt;
  }
  if (!S_ISCHR(status.st_mode)) {
    return kHostDrive;
  }
  std::uint16_t word = device_info::kCharacterDevice;
  if (host_calls().isatty(fd) != 0) {
    word |= device_info::kConsoleInput | device_info::kConsoleOutput;
  } else if (is_null_device(status)) {
    word |= device_info::kNullDevice;
  }
  return word;
}

}  // namespace routecut

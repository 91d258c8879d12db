#include "platform/host/host_rename.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/host/host_system_calls.h"

namespace routecut {
namespace {

// The errors of a link that say the file system cannot make one here, not
// that the new name is taken or the disk is full.
bool cannot_link(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK;
}

}  // namespace

int rename_no_replace(int from_folder, const std::string& from, int to_folder,
                      const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (host_calls().renameat2(from_folder, from.c_str(), to_folder, to.c_str(), RENAME_NOREPLACE) ==
      0) {
    return 0;
  }
  // EINVAL also comes from a file system that does not know the flag.
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
    return errno;
  }
#endif
  const int linked = rename_by_link(from_folder, from, to_folder, to);
  return cannot_link(linked) ? rename_after_look(from_folder, from, to_folder, to) : linked;
}

int rename_by_link(int from_folder, const std::string& from, int to_folder, const std::string& to) {
  // Without AT_SYMLINK_FOLLOW a link is linked itself, as rename moves it.
  if (host_calls().linkat(from_folder, from.c_str(), to_folder, to.c_str(), 0) != 0) {
    return errno;
  }
  if (host_calls().unlinkat(from_folder, from.c_str(), 0) != 0) {
    const int error = errno;
    host_calls().unlinkat(to_folder, to.c_str(), 0);
    return error;
  }
  return 0;
}

int rename_after_look(int from_folder, const std::string& from, int to_folder,
                      const std::string& to) {
  struct stat status {};
  if (host_calls().fstatat(to_folder, to.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
    return EEXIST;
  }
  if (errno != ENOENT) {
    return errno;
  }
  return host_calls().renameat(from_folder, from.c_str(), to_folder, to.c_str()) == 0 ? 0 : errno;
}

}  // namespace routecut

#include "platform/host/host_regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace routecut {

bool is_regular_file(int folder, const std::string& name) {
  struct stat status {};
  return ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISREG(status.st_mode);
}

int open_regular_file(int folder, const std::string& name, int flags) {
  struct stat status {};
  if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
      !S_ISREG(status.st_mode)) {
    return -kNotARegularFile;
  }
  int fd = -1;
  do {
    fd = ::openat(folder, name.c_str(), flags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                  0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // A FIFO without a reader or a socket, put there since the look.
    return -(errno == ENXIO || errno == EISDIR ? kNotARegularFile : errno);
  }
  const auto refused = [fd](int error) {
    ::close(fd);
    return -error;
  };
  if (::fstat(fd, &status) != 0) {
    return refused(errno);
  }
  if (!S_ISREG(status.st_mode)) {
    return refused(kNotARegularFile);
  }
  // Reads and writes of the file wait as usual.
  const int status_flags = ::fcntl(fd, F_GETFL);
  if (status_flags < 0 || ::fcntl(fd, F_SETFL, status_flags & ~O_NONBLOCK) != 0) {
    return refused(errno);
  }
  return fd;
}

}  // namespace routecut

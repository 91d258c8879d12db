#include "platform/host/host_regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/host_system_calls.h"

namespace routecut {

int open_regular_file(int folder, const std::string& name, int flags, mode_t type) {
  if (type != 0 && !S_ISREG(type)) {
    return -kNotARegularFile;
  }
  int fd = -1;
  do {
    fd = host_calls().openat(folder, name.c_str(),
                             flags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // A FIFO without a reader or a socket, put there since the look.
    return -(errno == ENXIO || errno == EISDIR ? kNotARegularFile : errno);
  }
  const auto refused = [fd](int error) {
    host_calls().close(fd);
    return -error;
  };
  struct stat status {};
  if (host_calls().fstat(fd, &status) != 0) {
    return refused(errno);
  }
  if (!S_ISREG(status.st_mode)) {
    return refused(kNotARegularFile);
  }
  // Reads and writes of the file wait as usual. F_SETFL sets the status
  // flags among those it is given and ignores the others, so the open's own
  // flags without O_NONBLOCK are what the file had before it.
  if (host_calls().fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return refused(errno);
  }
  return fd;
}

}  // namespace routecut

#include "platform/host/host_folder_walk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

#include "platform/host/host_system_calls.h"

namespace routecut {
namespace {

// As many links as the host itself follows on one path.
constexpr int kMostLinks = 40;

// A folder whose listing is refused but which may be entered is opened only to
// be walked through (O_PATH): its entries are then looked up by name.
int open_folder(int at, const char* name, int flags) {
  int fd = -1;
  do {
    fd = host_calls().openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags, 0);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 && errno == EACCES) {
    fd = host_calls().openat(at, name, O_PATH | O_DIRECTORY | O_CLOEXEC | flags, 0);
  }
  return fd < 0 ? -errno : fd;
}

// The target of the link `name`, or the errno: EINVAL when `name` is no link.
int read_link(int folder, const std::string& name, std::string& target) {
  target.resize(PATH_MAX);
  const ssize_t length =
      host_calls().readlinkat(folder, name.c_str(), target.data(), target.size());
  if (length < 0) {
    return errno;
  }
  if (static_cast<std::size_t>(length) == target.size()) {
    return ENAMETOOLONG;
  }
  target.resize(static_cast<std::size_t>(length));
  return 0;
}

struct FreeDeleter {
  void operator()(char* text) const { std::free(text); }
};

}  // namespace

int HostRootFolder::open() {
  if (fd_.get() < 0) {
    // The root itself may be reached through links: it is where the drive is.
    const int fd = open_folder(AT_FDCWD, path_.c_str(), 0);
    if (fd < 0) {
      return fd;
    }
    fd_ = HostFd(fd);
  }
  return fd_.get();
}

HostFolderWalk::HostFolderWalk(std::string root_path, int root_fd)
    : root_path_(std::move(root_path)), root_fd_(root_fd), error_(root_fd < 0 ? -root_fd : 0) {}

HostFolderWalk::HostFolderWalk(const std::string& root) : root_path_(root) {
  const int fd = open_folder(AT_FDCWD, root.c_str(), 0);
  if (fd < 0) {
    error_ = -fd;
    return;
  }
  owned_root_ = HostFd(fd);
  root_fd_ = fd;
}

HostFolderWalk::HostFolderWalk(HostRootFolder& root) : HostFolderWalk(root.path(), root.open()) {}

HostFolderWalk HostFolderWalk::copy() const {
  // The root is shared, not duplicated: the copy lives no longer than this walk.
  HostFolderWalk walk(root_path_, root_fd_);
  walk.error_ = error_;
  walk.links_followed_ = links_followed_;
  for (const HostFd& entered : below_) {
    const int fd = host_calls().fcntl(entered.get(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
      walk.error_ = errno;
      break;
    }
    walk.below_.emplace_back(fd);
  }
  return walk;
}

int HostFolderWalk::enter(const std::string& name) {
  std::string entry = name;
  mode_t type = 0;
  if (const int failed = follow(entry, type); failed != 0) {
    return failed;
  }
  if (entry == ".") {
    return 0;
  }
  // Not followed by the host: a link put in its place since it was read
  // refuses the open.
  const int fd = open_folder(folder(), entry.c_str(), O_NOFOLLOW);
  if (fd >= 0) {
    below_.emplace_back(fd);
    return 0;
  }
  return -fd == ENOENT ? ENOTDIR : -fd;
}

int HostFolderWalk::follow(std::string& name, mode_t& type) {
  for (;;) {
    // One look tells a link from anything else, and the type of what it is.
    struct stat status {};
    if (host_calls().fstatat(folder(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      type = 0;
      return errno == ENOENT ? 0 : errno;
    }
    type = status.st_mode & S_IFMT;
    if (!S_ISLNK(status.st_mode)) {
      return 0;
    }
    std::string target;
    const int unread = read_link(folder(), name, target);
    if (unread == EINVAL || unread == ENOENT) {
      // No longer a link since the look: look again.
      continue;
    }
    if (unread != 0) {
      return unread;
    }
    if (++links_followed_ > kMostLinks) {
      return ELOOP;
    }
    if (!target.empty() && target.front() == '/') {
      if (!below_root(target)) {
        return kOutsideTheDrive;
      }
      below_.clear();
    }
    std::string_view rest = target;
    for (std::size_t slash = rest.find('/'); slash != std::string_view::npos;
         slash = rest.find('/')) {
      if (const int failed = step(rest.substr(0, slash)); failed != 0) {
        return failed;
      }
      rest.remove_prefix(slash + 1);
    }
    if (rest == "..") {
      if (const int failed = step(rest); failed != 0) {
        return failed;
      }
      rest = ".";
    }
    name = rest.empty() ? "." : std::string(rest);
  }
}

int HostFolderWalk::step(std::string_view component) {
  if (component.empty() || component == ".") {
    return 0;
  }
  if (component == "..") {
    if (below_.empty()) {
      return kOutsideTheDrive;
    }
    below_.pop_back();
    return 0;
  }
  return enter(std::string(component));
}

bool HostFolderWalk::below_root(std::string& target) const {
  const std::unique_ptr<char, FreeDeleter> real(host_calls().realpath(root_path_.c_str(), nullptr));
  if (!real) {
    return false;
  }
  std::string_view root = real.get();
  if (root == "/") {
    root = "";
  }
  if (target.compare(0, root.size(), root) != 0 ||
      (target.size() > root.size() && target[root.size()] != '/')) {
    return false;
  }
  target.erase(0, root.size());
  return true;
}

}  // namespace routecut

#include "platform/host/host_folder_walk.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace routecut {
namespace {

// As many links as the host itself follows on one path.
constexpr int kMostLinks = 40;

int open_folder(int at, const char* name, int flags) {
  int fd = -1;
  do {
    fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? -errno : fd;
}

// The target of the link `name`, or the errno: EINVAL when `name` is no link.
int read_link(int folder, const std::string& name, std::string& target) {
  target.resize(PATH_MAX);
  const ssize_t length = ::readlinkat(folder, name.c_str(), target.data(), target.size());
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

HostFolderWalk::HostFolderWalk(const std::string& root) : root_(root) {
  // The root itself may be reached through links: it is where the drive is.
  const int fd = open_folder(AT_FDCWD, root.c_str(), 0);
  if (fd < 0) {
    error_ = -fd;
    return;
  }
  folders_.emplace_back(fd);
}

int HostFolderWalk::enter(const std::string& name) {
  std::string entry = name;
  if (const int failed = follow(entry); failed != 0) {
    return failed;
  }
  if (entry == ".") {
    return 0;
  }
  // Not followed by the host: a link put in its place since it was read
  // refuses the open.
  const int fd = open_folder(folder(), entry.c_str(), O_NOFOLLOW);
  if (fd >= 0) {
    folders_.emplace_back(fd);
    return 0;
  }
  return -fd == ENOENT ? ENOTDIR : -fd;
}

int HostFolderWalk::follow(std::string& name) {
  for (;;) {
    std::string target;
    const int unread = read_link(folder(), name, target);
    if (unread == EINVAL || unread == ENOENT) {
      return 0;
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
      folders_.resize(1);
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
    if (folders_.size() == 1) {
      return kOutsideTheDrive;
    }
    folders_.pop_back();
    return 0;
  }
  return enter(std::string(component));
}

bool HostFolderWalk::below_root(std::string& target) const {
  const std::unique_ptr<char, FreeDeleter> real(::realpath(root_.c_str(), nullptr));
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

#include "platform/host/host_paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace routecut {
namespace {

char upper_case(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string upper_case(std::string_view text) {
  std::string upper(text.size(), '\0');
  std::transform(text.begin(), text.end(), upper.begin(), [](char c) { return upper_case(c); });
  return upper;
}

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

struct FolderCloser {
  void operator()(DIR* folder) const { ::closedir(folder); }
};

}  // namespace

std::optional<char> drive_letter(std::string_view full_path) {
  if (full_path.size() < 2 || full_path[1] != ':') {
    return std::nullopt;
  }
  return upper_case(full_path[0]);
}

HostEntry find_host_entry(int folder, std::string_view component) {
  // A descriptor of its own, since the listing moves its position.
  const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return {errno, std::nullopt};
  }
  const std::unique_ptr<DIR, FolderCloser> listing(::fdopendir(fd));
  if (!listing) {
    const int error = errno;
    ::close(fd);
    return {error, std::nullopt};
  }
  const std::string wanted = upper_case(component);
  HostEntry found;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(listing.get());
    if (entry == nullptr) {
      found.error = errno;
      return found;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == ".." || upper_case(name) != wanted) {
      continue;
    }
    if (name == wanted) {
      found.name = name;
      return found;
    }
    if (!found.name || name < *found.name) {
      found.name = name;
    }
  }
}

HostPath resolve_host_path(const std::string& root, std::string_view full_path) {
  HostPath path(root);
  full_path = full_path.substr(0, full_path.find('\0'));
  if (drive_letter(full_path) != kHostDriveLetter || full_path.size() < 3 ||
      !is_separator(full_path[2])) {
    path.error = ENOTDIR;
  }
  std::string_view rest = full_path.substr(std::min<std::size_t>(3, full_path.size()));
  while (path.error == 0) {
    std::size_t end = 0;
    while (end < rest.size() && !is_separator(rest[end])) {
      ++end;
    }
    const std::string_view component = rest.substr(0, end);
    if (component.empty()) {
      path.error = ENOTDIR;
      break;
    }
    HostEntry entry = find_host_entry(path.walk.folder(), component);
    if (entry.error != 0) {
      path.error = entry.error;
    } else if (end == rest.size()) {
      path.name = upper_case(component);
      path.entry = std::move(entry.name);
      break;
    } else if (!entry.name) {
      path.error = ENOTDIR;
    } else {
      path.error = path.walk.enter(*entry.name);
      rest.remove_prefix(end + 1);
    }
  }
  return path;
}

}  // namespace routecut

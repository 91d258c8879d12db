#include "platform/host/host_paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/host/host_system_calls.h"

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

// The listing is read in blocks of this size: one block holds a folder of a
// few hundred entries.
constexpr std::size_t kListingBlock = std::size_t{32} * 1024;

// Follows `full_path` from the root where the walk of `path` stands.
HostPath resolve(HostPath path, std::string_view full_path, HostLastComponent last) {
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
    if (end == rest.size() && last == HostLastComponent::named) {
      path.name = upper_case(component);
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

}  // namespace

std::optional<char> drive_letter(std::string_view full_path) {
  if (full_path.size() < 2 || full_path[1] != ':') {
    return std::nullopt;
  }
  return upper_case(full_path[0]);
}

HostEntry find_host_entry(int folder, std::string_view component) {
  if (host_calls().lseek(folder, 0, SEEK_SET) < 0) {
    return {errno, std::nullopt};
  }
  const std::string wanted = upper_case(component);
  HostEntry found;
  alignas(dirent64) char block[kListingBlock];
  for (;;) {
    const ssize_t length = host_calls().getdents64(folder, block, sizeof block);
    if (length <= 0) {
      // A folder removed while it is open lists nothing, as its end.
      found.error = length < 0 && errno != ENOENT ? errno : 0;
      return found;
    }
    for (ssize_t at = 0; at < length;) {
      const auto* entry = reinterpret_cast<const dirent64*>(block + at);
      at += entry->d_reclen;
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
}

HostPath resolve_host_path(const std::string& root, std::string_view full_path) {
  return resolve(HostPath(root), full_path, HostLastComponent::looked_up);
}

HostPath resolve_host_path(HostRootFolder& root, std::string_view full_path,
                           HostLastComponent last) {
  return resolve(HostPath(root), full_path, last);
}

}  // namespace routecut

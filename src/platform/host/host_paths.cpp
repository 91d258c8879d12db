#include "platform/host/host_paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>

#include "platform/host/host_system_calls.h"

namespace routecut {
namespace {

char upper_case(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char lower_case(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The text with every letter of A to Z put into one case by `letter`.
std::string in_case(std::string_view text, char (*letter)(char)) {
  std::string changed(text.size(), '\0');
  std::transform(text.begin(), text.end(), changed.begin(), letter);
  return changed;
}

std::string upper_case(std::string_view text) {
  return in_case(text, upper_case);
}

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

// The listing is read in blocks of this size: one block holds a folder of a
// few hundred entries. It lives on the heap, so that a small stack serves.
constexpr std::size_t kListingBlock = std::size_t{32} * 1024;

// Whether the folder was opened only to be walked through, as a folder whose
// listing is refused is.
bool is_unlistable(int folder) {
  const int flags = host_calls().fcntl(folder, F_GETFL, 0);
  return flags >= 0 && (flags & O_PATH) != 0;
}

// The entry a folder that cannot be listed has under one of the names that
// match `wanted`, itself in upper case: that name itself, `component` as it
// was given, or all in lower case. The choice among those that exist is made
// as among listed entries.
HostEntry look_up_unlisted(int folder, std::string_view component, const std::string& wanted) {
  HostEntry found;
  const std::array<std::string, 3> names{wanted, std::string(component),
                                         in_case(component, lower_case)};
  for (const std::string& name : names) {
    struct stat status {};
    if (host_calls().fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) {
        continue;
      }
      found.error = errno;
      return found;
    }
    if (name == wanted) {
      found.name = name;
      return found;
    }
    if (!found.name || name < *found.name) {
      found.name = name;
    }
  }
  return found;
}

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
  const std::string wanted = upper_case(component);
  if (wanted == "." || wanted == "..") {
    return {};
  }
  if (is_unlistable(folder)) {
    return look_up_unlisted(folder, component, wanted);
  }
  if (host_calls().lseek(folder, 0, SEEK_SET) < 0) {
    return {errno, std::nullopt};
  }
  HostEntry found;
  // Aligned for dirent64 as every block from new is.
  const auto block = std::make_unique_for_overwrite<char[]>(kListingBlock);
  for (;;) {
    const ssize_t length = host_calls().getdents64(folder, block.get(), kListingBlock);
    if (length <= 0) {
      // A folder removed while it is open lists nothing, as its end.
      found.error = length < 0 && errno != ENOENT ? errno : 0;
      return found;
    }
    for (ssize_t at = 0; at < length;) {
      const auto* entry = reinterpret_cast<const dirent64*>(block.get() + at);
      at += entry->d_reclen;
      const std::string_view name = entry->d_name;
      if (upper_case(name) != wanted) {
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

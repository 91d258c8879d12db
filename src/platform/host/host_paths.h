// How a full path ("C:\NET\BGP.LST") names a host file.
//
// Drive C: is the only drive; its root is a host folder. Each component of a
// path is matched against the entries of its host folder without regard to
// letter case, so the upper-case names of the program find the files whatever
// case the host gave them. The walk never leaves the root (HostFolderWalk).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host/host_folder_walk.h"

namespace routecut {

// Drives count from 0 for A:.
inline constexpr std::uint8_t kHostDrive = 2;
inline constexpr char kHostDriveLetter = static_cast<char>('A' + kHostDrive);

// Where a full path leads on the host.
struct HostPath {
  explicit HostPath(const std::string& root) : walk(root), error(walk.error()) {}
  explicit HostPath(HostRootFolder& root) : walk(root), error(walk.error()) {}

  HostFolderWalk walk;  // stands in the host folder that holds the last component
  int error = 0;        // errno when the path cannot be followed; the rest is then empty
  std::string name;     // the last component in upper case: the name a new entry gets
  std::optional<std::string> entry;  // the host entry that the last component names
};

// The drive letter of a full path, in upper case, when it has one.
std::optional<char> drive_letter(std::string_view full_path);

// Follows `full_path` from the host folder `root`. The path ends at its first
// NUL byte, as the system's own names do. ENOTDIR when the path is not on
// drive C:, does not start at the root, has an empty component, or passes
// through a folder that does not exist or out of the root; other errors are
// the host's own. The last component is looked up, not followed.
HostPath resolve_host_path(const std::string& root, std::string_view full_path);

// Whether the last component of a path is looked up among the entries of its
// folder, or only named: what is made under the upper-case name needs no more.
enum class HostLastComponent { looked_up, named };

// The same from the root folder `root`, kept open; with `last` named, the
// entry is left empty.
HostPath resolve_host_path(HostRootFolder& root, std::string_view full_path,
                           HostLastComponent last = HostLastComponent::looked_up);

struct HostEntry {
  int error = 0;  // errno when the folder cannot be read
  std::optional<std::string> name;
};

// The entry of the host folder open as `folder` whose upper-case name equals the upper-case
// `component`. When the host holds several that differ only in case, the one
// whose name is exactly the upper-case component wins, else the first in byte
// order, so the choice never depends on the order the host lists them in.
// "." and ".." match nothing: a path never climbs above its root. The folder
// is listed from its start through `folder` itself, whose listing position
// it leaves anywhere. A folder that may be entered but not listed (opened by
// the walk only to pass through) has its names looked up directly: the
// upper-case component, the component as given and the one in lower case.
HostEntry find_host_entry(int folder, std::string_view component);

}  // namespace routecut

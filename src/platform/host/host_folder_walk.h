// Walking host folders from the folder of drive C: without ever leaving it.
//
// A walk holds a descriptor of every folder from the root down to where it
// stands, so that ".." in a symbolic link's target climbs back the way the
// walk came and a folder renamed meanwhile cannot carry the walk elsewhere.
// Links are read and followed here, one component at a time, rather than by
// the host: a link whose target climbs above the root, or names a place
// outside it, leads nowhere on the drive.
#pragma once

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/host_file_descriptor.h"

namespace routecut {

// The errno of a path that would leave the root: to the program it is a path
// that does not exist on the drive.
inline constexpr int kOutsideTheDrive = ENOTDIR;

class HostFolderWalk {
 public:
  // Stands at the host folder `root`; error() tells whether it could be opened.
  explicit HostFolderWalk(const std::string& root);

  [[nodiscard]] int error() const { return error_; }
  // The descriptor of the folder where the walk stands.
  [[nodiscard]] int folder() const { return folders_.back().get(); }

  // Moves into the folder named `name` in the current folder, following
  // links. Returns 0 or the errno: ENOTDIR when there is no such folder or
  // the way leaves the root, ELOOP after too many links.
  int enter(const std::string& name);
  // While `name` names a link in the current folder, follows it: the walk
  // then stands in the folder that holds the entry the links lead to, and
  // `name` is that entry's name ("." when they lead to a folder itself). An
  // entry that does not exist is left as it is. Returns 0 or the errno, as
  // enter does.
  int follow(std::string& name);

 private:
  // One component of a link's target: ".", "..", or a folder to enter.
  int step(std::string_view component);
  // Whether the absolute link target `target` lies in the root; when it
  // does, `target` becomes its part below the root.
  bool below_root(std::string& target) const;

  std::string root_;
  std::vector<HostFd> folders_;
  int error_ = 0;
  int links_followed_ = 0;
};

}  // namespace routecut

// Walking host folders from the folder of drive C: without ever leaving it.
//
// A walk holds a descriptor of every folder from the root down to where it
// stands (the root's may be one kept open for every walk), so that ".." in a
// symbolic link's target climbs back the way the walk came and a folder
// renamed meanwhile cannot carry the walk elsewhere.
// Links are read and followed here, one component at a time, rather than by
// the host: a link whose target climbs above the root, or names a place
// outside it, leads nowhere on the drive.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host/host_file_descriptor.h"

namespace routecut {

// The errno of a path that would leave the root: to the program it is a path
// that does not exist on the drive.
inline constexpr int kOutsideTheDrive = ENOTDIR;

// The root folder of a drive, opened at its first use and kept open from
// then on, so that walks start from it without opening it again. Once open it
// stays the folder that was opened, wherever it is moved.
class HostRootFolder {
 public:
  explicit HostRootFolder(std::string path) : path_(std::move(path)) {}

  [[nodiscard]] const std::string& path() const { return path_; }
  // The descriptor, or the errno negated while the folder cannot be opened.
  int open();

 private:
  std::string path_;
  HostFd fd_;
};

class HostFolderWalk {
 public:
  // Stands at the host folder `root`; error() tells whether it could be opened.
  explicit HostFolderWalk(const std::string& root);
  // Stands at the root folder `root`, which stays open when the walk is gone.
  explicit HostFolderWalk(HostRootFolder& root);

  [[nodiscard]] int error() const { return error_; }
  // The descriptor of the folder where the walk stands.
  [[nodiscard]] int folder() const { return below_.empty() ? root_fd_ : below_.back().get(); }

  // A second walk standing where this one stands, to follow links from there
  // while this one stays. It shares this walk's root descriptor, so it lives
  // no longer than this walk. Its error is the errno when it could not be made.
  [[nodiscard]] HostFolderWalk copy() const;

  // Moves into the folder named `name` in the current folder, following
  // links. Returns 0 or the errno: ENOTDIR when there is no such folder or
  // the way leaves the root, ELOOP after too many links.
  int enter(const std::string& name);
  // While `name` names a link in the current folder, follows it: the walk
  // then stands in the folder that holds the entry the links lead to, and
  // `name` is that entry's name ("." when they lead to a folder itself). An
  // entry that does not exist is left as it is. Returns 0 or the errno, as
  // enter does. `type` gets the file type bits (S_IFMT) of the entry reached,
  // 0 when it does not exist.
  int follow(std::string& name, mode_t& type);

 private:
  // One component of a link's target: ".", "..", or a folder to enter.
  int step(std::string_view component);
  // Whether the absolute link target `target` lies in the root; when it
  // does, `target` becomes its part below the root.
  bool below_root(std::string& target) const;

  // Stands at the root open as `root_fd` (or the errno negated), not owned.
  HostFolderWalk(std::string root_path, int root_fd);

  std::string root_path_;
  HostFd owned_root_;  // the root when the walk opened it itself
  int root_fd_ = -1;
  std::vector<HostFd> below_;  // the folders entered below the root, the last where it stands
  int error_ = 0;
  int links_followed_ = 0;
};

}  // namespace routecut

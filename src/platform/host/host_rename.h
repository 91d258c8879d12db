// Renaming on the host that never replaces an existing entry.
#pragma once

#include <string>

namespace routecut {

// Gives the entry `from` of the folder open as `from_folder` the name `to` in
// the folder open as `to_folder`, atomically, and fails with EEXIST when `to`
// exists (a link included: neither name is followed). Returns 0 or the errno.
// Uses the host's no-replace rename, and rename_by_link where the host or its
// file system lacks it.
int rename_no_replace(int from_folder, const std::string& from, int to_folder,
                      const std::string& to);

// The same by a second link and the removal of the first: link refuses an
// existing `to` atomically. Folders cannot be linked, so they cannot be
// renamed this way.
int rename_by_link(int from_folder, const std::string& from, int to_folder, const std::string& to);

}  // namespace routecut

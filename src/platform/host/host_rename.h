// Renaming on the host that never replaces an existing entry.
#pragma once

#include <string>

namespace routecut {

// Gives the entry `from` of the folder open as `from_folder` the name `to` in
// the folder open as `to_folder`, and fails with EEXIST when `to` exists (a
// link included: neither name is followed). Returns 0 or the errno. Uses the
// host's no-replace rename; where the file system lacks it, rename_by_link;
// where it cannot link either, rename_after_look.
int rename_no_replace(int from_folder, const std::string& from, int to_folder,
                      const std::string& to);

// The same by a second link and the removal of the first: link refuses an
// existing `to` atomically. Folders cannot be linked, so they cannot be
// renamed this way.
int rename_by_link(int from_folder, const std::string& from, int to_folder, const std::string& to);

// The same by a plain rename once a look has found no `to`. Not atomic: an
// entry made under `to` between the look and the rename is replaced.
int rename_after_look(int from_folder, const std::string& from, int to_folder,
                      const std::string& to);

}  // namespace routecut

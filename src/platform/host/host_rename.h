// Renaming on the host that never replaces an existing file.
#pragma once

#include <string>

namespace routecut {

// Gives the entry `from` the host path `to`, atomically, and fails with
// EEXIST when `to` exists. Returns 0 or the errno. Uses the host's no-replace
// rename, and rename_by_link where the host or its file system lacks it.
int rename_no_replace(const std::string& from, const std::string& to);

// The same by a second link and the removal of the first: link refuses an
// existing `to` atomically. Folders cannot be linked, so they cannot be
// renamed this way.
int rename_by_link(const std::string& from, const std::string& to);

}  // namespace routecut

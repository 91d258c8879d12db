// Regular files only: the program reads and writes files, and a folder, FIFO,
// socket or device in their place is refused without waiting on it.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <string>

namespace routecut {

// The errno of an entry that is there but no regular file: refused as the
// system refuses to open a folder, with access denied.
inline constexpr int kNotARegularFile = EACCES;

// Opens `name` of the folder open as `folder` with the open flags `flags`,
// not following a link. `type` is the file type bits (S_IFMT) that a look at
// the entry found, 0 when it was not there. Returns the descriptor, or the
// errno negated: kNotARegularFile for anything but a regular file, found by
// the look before the open or, should it be put there meanwhile, by the open
// that cannot block.
int open_regular_file(int folder, const std::string& name, int flags, mode_t type);

}  // namespace routecut

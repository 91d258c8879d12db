// The full path that the system is given for a typed file name: drive letter,
// colon, backslash, then upper-case components under the 8.3 rules.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/dos.h"

namespace routecut {

// The longest full path; it is held with a terminating zero in 129 bytes.
inline constexpr std::size_t kMaxFullPathLength = 128;

struct FullPath {
  std::string path;
  bool wildcard = false;  // the last component holds an asterisk or a question mark
};

// Forms the full path of a name. Raises 68 "Device unavailable" for a drive
// the system does not have (or whose current directory it cannot give), and
// 64 "Bad file name" for a name that breaks the rules.
FullPath make_full_path(Dos& dos, std::string_view name);

}  // namespace routecut

// Test support: host entries that are not files, and everything below a host
// folder, to compare before and after.
#pragma once

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace routecut {

enum class NotAFile { folder, fifo, socket, device };
inline constexpr NotAFile kEveryNotAFile[] = {NotAFile::folder, NotAFile::fifo, NotAFile::socket,
                                              NotAFile::device};

inline const char* name_of(NotAFile kind) {
  switch (kind) {
    case NotAFile::folder:
      return "a folder";
    case NotAFile::fifo:
      return "a FIFO";
    case NotAFile::socket:
      return "a socket";
    case NotAFile::device:
      return "a device";
  }
  return "?";
}

// Makes an entry of the kind at `where`; false when the host refuses it (a
// device node needs root).
inline bool make_not_a_file(NotAFile kind, const std::filesystem::path& where) {
  switch (kind) {
    case NotAFile::folder:
      return std::filesystem::create_directory(where);
    case NotAFile::fifo:
      return ::mkfifo(where.c_str(), 0600) == 0;
    case NotAFile::socket: {
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      if (where.string().size() >= sizeof address.sun_path) return false;
      where.string().copy(address.sun_path, sizeof address.sun_path - 1);
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const bool bound =
          fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
      if (fd >= 0) ::close(fd);
      return bound;
    }
    case NotAFile::device:
      // The null device's numbers: reading or writing it does no harm.
      return ::mknod(where.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
  }
  return false;
}

// Every entry below `root` by its relative path, links not followed: a file
// by its bytes, a link by its target, anything else by its kind.
inline std::map<std::string, std::string> host_tree(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    // Lexically: a relative path worked out on the host would follow the links.
    const std::string name = entry.path().lexically_relative(root).string();
    const fs::file_status status = entry.symlink_status();
    if (fs::is_symlink(status)) {
      entries[name] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (fs::is_regular_file(status)) {
      std::ifstream in(entry.path(), std::ios::binary);
      entries[name] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    } else {
      entries[name] = fs::is_directory(status) ? "folder" : "not a file";
    }
  }
  return entries;
}

}  // namespace routecut

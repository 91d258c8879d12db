// Test support: a tmpfs of a chosen size mounted on a folder.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace routecut {

// A tmpfs mounted on a folder for one test; mounting needs root.
class HostTestTmpfs {
 public:
  HostTestTmpfs(const std::string& where, const char* options) : where_(where) {
    std::filesystem::create_directory(where_);
    mounted_ = ::geteuid() == 0 && ::mount("tmpfs", where_.c_str(), "tmpfs", 0, options) == 0;
  }
  HostTestTmpfs(const HostTestTmpfs&) = delete;
  HostTestTmpfs& operator=(const HostTestTmpfs&) = delete;
  ~HostTestTmpfs() {
    if (mounted_) {
      ::umount2(where_.c_str(), MNT_DETACH);
    }
  }

  [[nodiscard]] bool mounted() const { return mounted_; }
  bool make_read_only() {
    return ::mount("tmpfs", where_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  std::string where_;
  bool mounted_ = false;
};

}  // namespace routecut

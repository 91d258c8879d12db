// Test support: a fresh folder under /tmp, removed with all it holds when the
// test is done.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace routecut {

// The constructor makes the folder and the destructor removes it, so a test's files last exactly
// as long as this object. The helpers take names relative to the folder and resolve them through
// at(). Copying is deleted because two owners would remove the same folder.
class HostTemporaryFolder {
 public:
  HostTemporaryFolder() {
    std::string pattern = "/tmp/routecut-host-XXXXXX";
    // mkdtemp overwrites the six X's in place, so it needs a writable buffer, and path_ can take
    // the name only after the call.
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
  }
  HostTemporaryFolder(const HostTemporaryFolder&) = delete;
  HostTemporaryFolder& operator=(const HostTemporaryFolder&) = delete;
  ~HostTemporaryFolder() {
    // With an error code remove_all reports a failed removal there instead of throwing out of a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] std::string at(const std::string& relative) const { return path_ + '/' + relative; }

  void make_folder(const std::string& relative) const {
    std::filesystem::create_directories(at(relative));
  }
  void write_file(const std::string& relative, const std::string& contents) const {
    // Replaces what the file held; its parent folder must exist already.
    std::ofstream(at(relative), std::ios::binary) << contents;
  }
  [[nodiscard]] std::string read_file(const std::string& relative) const {
    std::ifstream in(at(relative), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The names in a folder, sorted.
  [[nodiscard]] std::vector<std::string> entries(const std::string& relative = ".") const {
    std::vector<std::string> names;
    std::transform(std::filesystem::directory_iterator(at(relative)),
                   std::filesystem::directory_iterator(), std::back_inserter(names),
                   [](const auto& entry) { return entry.path().filename().string(); });
    // A directory iterator promises no order, so tests can compare the names only once sorted.
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
};

}  // namespace routecut

/*
 * Builds a full path from left to right: the drive, then the root or the current directory, then
 * the name's components one at a time. Before each component the built path ends in a separator,
 * and both the appending of components and the handling of ".." rely on that.
 */
#include "files/full_path.h"

#include <cstdint>

#include "errors/run_time_error.h"

namespace routecut {
namespace {

constexpr std::size_t kBaseLength = 8;
constexpr std::size_t kExtensionLength = 3;
constexpr std::size_t kRootLength = 3;  // "C:\"
// Bytes that no component may hold, besides those below 32.
constexpr std::string_view kForbidden = "\"+,:;<=>[]|";

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

char upper_case(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The path as it is built; it never grows beyond the longest full path.
class PathBuilder {
 public:
  void append(char c) {
    // The limit holds at each step, so a path that passes 128 characters is refused even if a
    // later ".." would shorten it.
    if (path_.size() == kMaxFullPathLength) raise_error(error::kBadFileName);
    path_.push_back(c);
  }
  void append(std::string_view text) {
    for (const char c : text) append(c);
  }

  // Drops the component before the closing separator, keeping the one before it.
  void remove_last_component() {
    if (path_.size() <= kRootLength) raise_error(error::kBadFileName);
    // The closing separator must go first, or the search would find it again: "C:\A\B\" becomes
    // "C:\A\B", the search gives 4, and the resize to 5 leaves "C:\A\".
    path_.pop_back();
    const std::size_t separator = path_.find_last_of("\\/");
    path_.resize(separator + 1);
  }

  [[nodiscard]] std::string take() { return std::move(path_); }

 private:
  std::string path_;
};

// Appends one component under the 8.3 rules; the result is its wildcard mark.
bool append_component(PathBuilder& path, std::string_view component) {
  bool wildcard = false;
  bool extension = false;
  std::size_t base_length = 0;
  std::size_t extension_length = 0;
  for (const char c : component) {
    // Without the cast, bytes above 127 would be negative where char is signed and would be
    // refused as control bytes.
    if (static_cast<unsigned char>(c) < 32 || kForbidden.find(c) != std::string_view::npos) {
      raise_error(error::kBadFileName);
    }
    if (c == '*' || c == '?') wildcard = true;
    if (c == '.') {
      if (extension) raise_error(error::kBadFileName);
      extension = true;
      path.append('.');
    } else if (!extension && base_length == kBaseLength) {
      // A ninth character begins the extension, behind a period of its own.
      extension = true;
      path.append('.');
      path.append(upper_case(c));
      extension_length = 1;
    } else if (!extension) {
      path.append(upper_case(c));
      ++base_length;
    } else if (extension_length < kExtensionLength) {
      // Further extension characters are dropped, but only after the checks above: "TEXT" gives
      // "TEX".
      path.append(upper_case(c));
      ++extension_length;
    }
  }
  return wildcard;
}

}  // namespace

FullPath make_full_path(Dos& dos, std::string_view name) {
  PathBuilder path;
  std::size_t at = 0;

  std::uint8_t drive = 0;
  if (name.size() >= 2 && name[1] == ':') {
    const char letter = upper_case(name[0]);
    if (letter < 'A' || letter > 'Z') raise_error(error::kDeviceUnavailable);
    drive = static_cast<std::uint8_t>(letter - 'A');
    at = 2;
  } else {
    drive = dos.current_drive();
  }
  // This also runs for a name without a drive letter, so the current drive is checked too.
  if (!dos.drive_free_space(drive)) raise_error(error::kDeviceUnavailable);
  path.append(static_cast<char>('A' + drive));
  path.append(':');

  if (at < name.size() && is_separator(name[at])) {
    path.append(name[at]);
    ++at;
  } else {
    std::string directory;
    if (dos.current_directory(drive, directory).failed()) raise_error(error::kDeviceUnavailable);
    path.append('\\');
    // At the root the directory is empty, and a second backslash would give "D:\\".
    if (!directory.empty()) {
      path.append(directory);
      path.append('\\');
    }
  }

  bool wildcard = false;
  while (true) {
    // For "C:" the search starts at the end of the name; the component is empty, nothing is
    // appended, and the result keeps its closing separator.
    const std::size_t end = std::min(name.find_first_of("\\/", at), name.size());
    const std::string_view component = name.substr(at, end - at);
    const bool last = end == name.size();
    // Cleared for each component, so a mark in a directory name does not reach the result.
    wildcard = false;
    if (component == ".") {
      // Removed with the separator after it.
    } else if (component == "..") {
      path.remove_last_component();
    } else if (!component.empty() && component.front() == '.') {
      raise_error(error::kBadFileName);
    } else {
      wildcard = append_component(path, component);
      if (!last) path.append(name[end]);
    }
    if (last) break;
    at = end + 1;
  }
  return FullPath{path.take(), wildcard};
}

}  // namespace routecut

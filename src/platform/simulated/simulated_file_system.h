// The drives, directories, files and character devices of the simulated machine.
//
// Everything is kept in memory under full paths in the system's form
// ("C:\WORK\ROUTES.TXT"); a slash counts as a backslash and letters are
// compared without case, as the system does. Files and devices are nodes
// shared with the handles that have them open, so a rename does not disturb
// an open handle.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace routecut {

// A file, or a character device standing at a path.
struct SimulatedNode {
  std::string bytes;  // a file's contents; for a device, every byte written to it
  std::optional<std::uint16_t> device_information;  // set for a character device
  std::string device_input;                         // what a device delivers when read
  std::size_t device_input_position = 0;
  std::optional<std::size_t> device_room;  // a device that takes only so many more bytes

  [[nodiscard]] bool is_device() const { return device_information.has_value(); }
};

struct SimulatedDrive {
  std::uint32_t free_bytes = 0;
  std::string current_directory;  // without its leading backslash; "" for the root
};

// What a full path names.
enum class SimulatedLookup : std::uint8_t {
  node,               // a file or a device
  directory,          // an existing directory
  missing_node,       // nothing of that name in an existing directory
  missing_directory,  // no such drive or directory on the way, or no name at all
};

class SimulatedFileSystem {
 public:
  // The free bytes every drive has unless a test sets them.
  static constexpr std::uint32_t kPlentyOfSpace = 64U * 1024U * 1024U;

  // The key a path is stored under: upper case, backslashes only.
  [[nodiscard]] static std::string key_of(std::string_view path);
  // "C:\WORK\ROUTES.TXT" -> "C:\WORK"; "C:\X" -> "C:\"; the key of the root for a root.
  [[nodiscard]] static std::string parent_of(const std::string& key);
  // Drive number (0 for A:) of a key, or nothing when it is not a full path.
  [[nodiscard]] static std::optional<std::uint8_t> drive_of(std::string_view key);

  void add_drive(char letter, std::uint32_t free_bytes = kPlentyOfSpace);
  [[nodiscard]] SimulatedDrive* drive(std::uint8_t number);

  // Makes the directory and every missing directory above it (the drive must exist).
  void add_directory(std::string_view path);
  // Makes or replaces a file, with its directories.
  std::shared_ptr<SimulatedNode> add_file(std::string_view path, std::string_view bytes);
  // Puts a character device at a path, with its directories.
  void add_device(std::string_view path, std::uint16_t device_information,
                  std::string_view input = {});

  [[nodiscard]] SimulatedLookup look_up(std::string_view path) const;
  [[nodiscard]] std::shared_ptr<SimulatedNode> node(std::string_view path) const;
  // Gives an existing node a name that is free in an existing directory.
  void move_node(std::string_view old_path, std::string_view new_path);

  // Every file by its key, with its bytes (devices left out).
  [[nodiscard]] std::map<std::string, std::string> files() const;
  // Every directory by its key, the roots included.
  [[nodiscard]] const std::set<std::string>& directories() const { return directories_; }

 private:
  void add_node(std::string_view path, std::shared_ptr<SimulatedNode> node);

  std::map<std::uint8_t, SimulatedDrive> drives_;
  std::set<std::string> directories_;  // the roots "C:\" and every "C:\WORK"
  std::map<std::string, std::shared_ptr<SimulatedNode>> nodes_;
};

}  // namespace routecut

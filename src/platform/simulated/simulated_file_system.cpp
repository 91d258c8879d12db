/*
 * Holds the simulated disk in three containers: drives by number, a set of directory keys, and a
 * map from key to node. Paths go through key_of before they are stored or looked up, so different
 * spellings of one path meet at one entry. The add functions also store the missing parent
 * directories, which look_up relies on to tell a missing file from a missing directory.
 */
#include "platform/simulated/simulated_file_system.h"

#include <stdexcept>
#include <utility>

namespace routecut {
namespace {

constexpr std::size_t kRootLength = 3;  // "C:\"

}  // namespace

std::string SimulatedFileSystem::key_of(std::string_view path) {
  std::string key(path);
  for (char& c : key) {
    if (c == '/') c = '\\';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  // A directory may be named with a closing backslash; the root keeps its own.
  if (key.size() > kRootLength && key.back() == '\\') key.pop_back();
  return key;
}

std::string SimulatedFileSystem::parent_of(const std::string& key) {
  const std::size_t last = key.rfind('\\');
  // In C:\WORK the last backslash is at index 2, inside the root, so the root is returned whole. A
  // root is its own parent.
  if (last == std::string::npos || last < kRootLength) return key.substr(0, kRootLength);
  return key.substr(0, last);
}

std::optional<std::uint8_t> SimulatedFileSystem::drive_of(std::string_view key) {
  // Expects a key that has been through key_of: a lower-case drive letter gives nothing.
  if (key.size() < kRootLength || key[1] != ':' || key[2] != '\\') return std::nullopt;
  if (key[0] < 'A' || key[0] > 'Z') return std::nullopt;
  return static_cast<std::uint8_t>(key[0] - 'A');
}

void SimulatedFileSystem::add_drive(char letter, std::uint32_t free_bytes) {
  const std::string root = key_of(std::string{letter, ':', '\\'});
  const auto number = drive_of(root);
  if (!number) throw std::invalid_argument("a drive is named by a letter");
  // Adding a drive again resets its free space and current directory but keeps its files.
  drives_[*number] = SimulatedDrive{free_bytes, ""};
  directories_.insert(root);
}

SimulatedDrive* SimulatedFileSystem::drive(std::uint8_t number) {
  const auto found = drives_.find(number);
  return found == drives_.end() ? nullptr : &found->second;
}

void SimulatedFileSystem::add_directory(std::string_view path) {
  const std::string key = key_of(path);
  const auto number = drive_of(key);
  if (!number || drives_.count(*number) == 0) throw std::invalid_argument("no such drive");
  // Climbs until it meets a stored directory, at the latest the root, which add_drive stored
  // together with the drive.
  for (std::string at = key; directories_.count(at) == 0; at = parent_of(at)) {
    directories_.insert(at);
  }
}

void SimulatedFileSystem::add_node(std::string_view path, std::shared_ptr<SimulatedNode> node) {
  const std::string key = key_of(path);
  add_directory(parent_of(key));
  // Replacing an entry leaves the old node alive for the handles that still hold it.
  nodes_[key] = std::move(node);
}

std::shared_ptr<SimulatedNode> SimulatedFileSystem::add_file(std::string_view path,
                                                             std::string_view bytes) {
  auto made = std::make_shared<SimulatedNode>();
  made->bytes = bytes;
  add_node(path, made);
  return made;
}

void SimulatedFileSystem::add_device(std::string_view path, std::uint16_t device_information,
                                     std::string_view input) {
  auto made = std::make_shared<SimulatedNode>();
  made->device_information = device_information;
  made->device_input = input;
  add_node(path, std::move(made));
}

SimulatedLookup SimulatedFileSystem::look_up(std::string_view path) const {
  const std::string key = key_of(path);
  const auto number = drive_of(key);
  // An empty component ("C:\\X") names nothing the system would accept.
  if (!number || drives_.count(*number) == 0 || key.find("\\\\") != std::string::npos) {
    return SimulatedLookup::missing_directory;
  }
  // Tried before the nodes and the parent test, so a root is settled here.
  if (directories_.count(key) != 0) return SimulatedLookup::directory;
  if (directories_.count(parent_of(key)) == 0) return SimulatedLookup::missing_directory;
  return nodes_.count(key) != 0 ? SimulatedLookup::node : SimulatedLookup::missing_node;
}

std::shared_ptr<SimulatedNode> SimulatedFileSystem::node(std::string_view path) const {
  const auto found = nodes_.find(key_of(path));
  return found == nodes_.end() ? nullptr : found->second;
}

void SimulatedFileSystem::move_node(std::string_view old_path, std::string_view new_path) {
  const auto found = nodes_.find(key_of(old_path));
  if (found == nodes_.end()) throw std::logic_error("moving a node that does not exist");
  // The same node object goes under the new key, so handles that share it stay valid. A node
  // already at the new key would be replaced; SimulatedMachine::rename refuses that case before it
  // calls here.
  std::shared_ptr<SimulatedNode> moved = std::move(found->second);
  nodes_.erase(found);
  nodes_[key_of(new_path)] = std::move(moved);
}

std::map<std::string, std::string> SimulatedFileSystem::files() const {
  std::map<std::string, std::string> found;
  for (const auto& [key, entry] : nodes_) {
    if (!entry->is_device()) found.emplace(key, entry->bytes);
  }
  return found;
}

}  // namespace routecut

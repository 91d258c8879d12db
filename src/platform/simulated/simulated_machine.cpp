/*
 * Plays the operating system in memory, with files, devices, handles and error codes, and logs the
 * calls made to it. A call that can fail runs through perform, which asks the waiting faults
 * first, runs the call's body if none stops it, and logs the result. The bodies resolve a handle
 * to its OpenHandle and work on the node it shares with files_ and other handles. Failures found
 * by a body pass through failed, which keeps the code for a later extended_error. Calls without an
 * error result are only noted in the log.
 */
#include "platform/simulated/simulated_machine.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace routecut {
namespace {

constexpr std::string_view kConsolePath = "CON";
constexpr std::uint16_t kAuxiliaryDevice = device_info::kCharacterDevice;
// The low bits of a file's device information word hold its drive number.
constexpr std::uint16_t kDriveBits = 0x003F;

// The error of a call that needs an existing file where the lookup found
// none, or 0 when it found one.
std::uint16_t missing_file_error(SimulatedLookup found) {
  switch (found) {
    case SimulatedLookup::missing_directory:
      return dos_error::kPathNotFound;
    case SimulatedLookup::missing_node:
      return dos_error::kFileNotFound;
    // Reached when open names a directory; rename and create answer that case themselves.
    case SimulatedLookup::directory:
      return dos_error::kAccessDenied;
    case SimulatedLookup::node:
      break;
  }
  return dos_error::kNone;
}

}  // namespace

SimulatedMachine::SimulatedMachine()
    : console_(std::make_shared<SimulatedNode>()), null_device_(std::make_shared<SimulatedNode>()) {
  console_->device_information = kConsoleDevice;
  null_device_->device_information = kAuxiliaryDevice;
  files_.add_drive('C');
  // Standard input, output and error are the console; 3 and 4 the auxiliary
  // device and the printer, which the tests never use.
  for (DosHandle h = 0; h < 3; ++h) {
    // The three handles share one node, so they also share its input position and collect their
    // output in one string. The drive number 0 is a filler: write returns for a device before it
    // looks at the drive.
    handles_[h] = OpenHandle{console_, std::string(kConsolePath), 0, 0, true, true, kConsoleDevice};
  }
  handles_[3] = OpenHandle{null_device_, "AUX", 0, 0, true, true, kAuxiliaryDevice};
  handles_[4] = OpenHandle{null_device_, "PRN", 0, 0, true, true, kAuxiliaryDevice};
}

// --- what the tests set and look at ---

std::uint8_t SimulatedMachine::drive_letter_number(char letter) const {
  const std::string root{letter, ':', '\\'};
  const auto number = SimulatedFileSystem::drive_of(SimulatedFileSystem::key_of(root));
  if (!number) throw std::invalid_argument("a drive is named by a letter");
  return *number;
}

void SimulatedMachine::add_drive(char letter, std::uint32_t free_bytes) {
  files_.add_drive(letter, free_bytes);
}

void SimulatedMachine::set_current_directory(char letter, std::string_view directory) {
  SimulatedDrive* drive = files_.drive(drive_letter_number(letter));
  if (drive == nullptr) throw std::invalid_argument("no such drive");
  const std::string root{letter, ':', '\\'};
  files_.add_directory(root + std::string(directory));
  drive->current_directory = SimulatedFileSystem::key_of(directory);
}

void SimulatedMachine::set_free_space(char letter, std::uint32_t bytes) {
  SimulatedDrive* drive = files_.drive(drive_letter_number(letter));
  if (drive == nullptr) throw std::invalid_argument("no such drive");
  drive->free_bytes = bytes;
}

void SimulatedMachine::set_device_room(std::string_view path, std::size_t bytes) {
  const auto node = files_.node(path);
  if (!node || !node->is_device()) throw std::invalid_argument("no device at this path");
  // This is the room left from now on, reduced by each write; bytes written earlier do not count
  // against it.
  node->device_room = bytes;
}

std::optional<std::string> SimulatedMachine::file(std::string_view path) const {
  const auto node = files_.node(path);
  if (!node || node->is_device()) return std::nullopt;
  return node->bytes;
}

std::string SimulatedMachine::device_output(std::string_view path) const {
  const auto node = files_.node(path);
  if (!node || !node->is_device()) throw std::invalid_argument("no device at this path");
  return node->bytes;
}

bool SimulatedMachine::exists(std::string_view path) const {
  const SimulatedLookup found = files_.look_up(path);
  return found == SimulatedLookup::node || found == SimulatedLookup::directory;
}

void SimulatedMachine::set_standard_input(std::string_view bytes) {
  console_->device_input = bytes;
  console_->device_input_position = 0;
}

void SimulatedMachine::set_device_information(DosHandle handle, std::uint16_t information) {
  OpenHandle* entry = handle_of(handle);
  if (entry == nullptr) throw std::invalid_argument("no such handle");
  // Changes only this handle's copy; the node and other handles keep theirs.
  entry->information = information;
}

std::vector<std::size_t> SimulatedMachine::write_sizes(std::string_view path) const {
  const std::string key = SimulatedFileSystem::key_of(path);
  std::vector<std::size_t> sizes;
  for (const LoggedCall& call : log_) {
    // Logged paths are already keys, so a plain comparison is enough. The size is what the caller
    // offered, even when fewer bytes were taken or the write failed.
    if (call.call == SimulatedCall::write && call.path == key) sizes.push_back(call.size);
  }
  return sizes;
}

std::size_t SimulatedMachine::count(SimulatedCall call, std::string_view path) const {
  const std::string key = path.empty() ? std::string() : SimulatedFileSystem::key_of(path);
  return static_cast<std::size_t>(std::count_if(log_.begin(), log_.end(), [&](const LoggedCall& c) {
    // An empty path counts the calls on every path. Calls logged by note carry no path and are
    // counted only that way.
    return c.call == call && (key.empty() || c.path == key);
  }));
}

// --- the machinery of every call ---

std::optional<DosResult> SimulatedMachine::injected(SimulatedCall call, DosHandle handle,
                                                    std::string_view path, std::size_t size) {
  std::optional<SimulatedFault> fault = faults_.take(call, path);
  if (!fault) return std::nullopt;
  // A short write is not a failure: the limit waits in write_limit_ for the body of write, and
  // returning nothing lets that body run.
  if (fault->taken) {
    if (call != SimulatedCall::write || fault->error != dos_error::kNone || fault->critical) {
      throw std::logic_error("only a write can fall short, and then it does not fail");
    }
    write_limit_ = fault->taken;
    return std::nullopt;
  }
  if (fault->error == dos_error::kNone && !fault->critical) {
    throw std::logic_error("a fault needs an error code or a critical error");
  }
  // Set here because an injected failure does not pass through failed. With error 5 and
  // extended_error 32 the call returns 5 and extended_error() then gives 32.
  extended_error_ = fault->extended_error != 0 ? fault->extended_error : fault->error;
  if (!fault->critical) return DosResult{fault->error, 0};
  // The call is abandoned before it changes anything; the handler does not return.
  log_.push_back(LoggedCall{call, handle, std::string(path), size, 0, true});
  if (!critical_error_handler_) throw std::logic_error("critical error with no handler installed");
  critical_error_handler_(*fault->critical);
  throw std::logic_error("the critical-error handler returned to the system");
}

template <typename Body>
DosResult SimulatedMachine::perform(SimulatedCall call, DosHandle handle, std::string_view path,
                                    std::size_t size, Body body) {
  // An injected failure takes the place of the body, so files and handles stay untouched.
  std::optional<DosResult> result = injected(call, handle, path, size);
  if (!result) result = body();
  // Logged after the body, so that the entry has the final error and value. Path and size were
  // taken before it ran: close still logs the name of the handle it has just removed, and a
  // shortened write logs its full size.
  log_.push_back(
      LoggedCall{call, handle, std::string(path), size, result->error, false, result->value});
  return *result;
}

// Does not consult the faults, so a call logged this way cannot be made to fail.
void SimulatedMachine::note(SimulatedCall call) {
  log_.push_back(LoggedCall{call, 0, std::string(), 0, 0, false});
}

// A success does not reset extended_error_, so the last failure stays readable after later calls
// that succeed.
DosResult SimulatedMachine::failed(std::uint16_t error) {
  extended_error_ = error;
  return DosResult{error, 0};
}

SimulatedMachine::OpenHandle* SimulatedMachine::handle_of(DosHandle handle) {
  const auto found = handles_.find(handle);
  return found == handles_.end() ? nullptr : &found->second;
}

std::string SimulatedMachine::path_of(DosHandle handle) {
  const OpenHandle* entry = handle_of(handle);
  // The empty path lets perform log a call on an unknown handle, which the body then refuses.
  return entry == nullptr ? std::string() : entry->path;
}

std::optional<DosHandle> SimulatedMachine::free_handle() const {
  if (handles_.size() >= handle_limit_) return std::nullopt;
  // The lowest free number is taken: with 0 to 4 open the next file gets 5, and once 3 is closed
  // the next open gets 3.
  DosHandle number = 0;
  while (handles_.count(number) != 0) ++number;
  return number;
}

DosResult SimulatedMachine::open_node(std::string_view path, bool readable, bool writable) {
  const std::optional<DosHandle> number = free_handle();
  // Tested before the path, so with no handle left even a missing file reports too many open
  // files.
  if (!number) return failed(dos_error::kTooManyOpenFiles);
  if (const std::uint16_t error = missing_file_error(files_.look_up(path)); error != 0) {
    return failed(error);
  }
  std::shared_ptr<SimulatedNode> node = files_.node(path);
  const std::string key = SimulatedFileSystem::key_of(path);
  // Needs no test: look_up finds a node only under a key with a known drive.
  const std::uint8_t drive = *SimulatedFileSystem::drive_of(key);
  // A device brings its own information word; a file gets its drive number, 2 for C:.
  const std::uint16_t information = node->is_device()
                                        ? *node->device_information
                                        : static_cast<std::uint16_t>(drive & kDriveBits);
  handles_[*number] = OpenHandle{std::move(node), key, drive, 0, readable, writable, information};
  return DosResult{dos_error::kNone, *number};
}

// --- the system's side ---

DosVersion SimulatedMachine::version() {
  note(SimulatedCall::version);
  return version_;
}

std::uint8_t SimulatedMachine::current_drive() {
  note(SimulatedCall::current_drive);
  return current_drive_;
}

std::optional<std::uint32_t> SimulatedMachine::drive_free_space(std::uint8_t drive) {
  // The root serves as the path of the call, so that a fault or a count can be aimed at one drive.
  const std::string root{static_cast<char>('A' + drive), ':', '\\'};
  const SimulatedDrive* found = files_.drive(drive);
  const DosResult result = perform(SimulatedCall::drive_free_space, 0, root, 0, [&] {
    return found == nullptr ? failed(dos_error::kInvalidDrive) : DosResult{};
  });
  if (result.failed()) return std::nullopt;
  return found->free_bytes;
}

DosResult SimulatedMachine::current_directory(std::uint8_t drive, std::string& directory) {
  const std::string root{static_cast<char>('A' + drive), ':', '\\'};
  return perform(SimulatedCall::current_directory, 0, root, 0, [&] {
    const SimulatedDrive* found = files_.drive(drive);
    if (found == nullptr) return failed(dos_error::kInvalidDrive);
    directory = found->current_directory;
    return DosResult{};
  });
}

DosResult SimulatedMachine::rename(std::string_view old_path, std::string_view new_path) {
  return perform(SimulatedCall::rename, 0, SimulatedFileSystem::key_of(old_path), 0, [&] {
    const auto old_drive = SimulatedFileSystem::drive_of(SimulatedFileSystem::key_of(old_path));
    const auto new_drive = SimulatedFileSystem::drive_of(SimulatedFileSystem::key_of(new_path));
    // Compared before either name is looked up, so moving a missing file to another drive reports
    // the drive. A name that is no full path has no drive number and is left to the lookups.
    if (old_drive && new_drive && *old_drive != *new_drive)
      return failed(dos_error::kNotSameDevice);
    // Only a file is renamed: a directory of the old name is no file of it.
    const SimulatedLookup old_found = files_.look_up(old_path);
    // Answered before missing_file_error, which would give access denied for a directory.
    if (old_found == SimulatedLookup::directory) return failed(dos_error::kFileNotFound);
    if (const std::uint16_t error = missing_file_error(old_found); error != 0) {
      return failed(error);
    }
    switch (files_.look_up(new_path)) {
      case SimulatedLookup::missing_directory:
        return failed(dos_error::kPathNotFound);
      case SimulatedLookup::node:
      case SimulatedLookup::directory:
        // Never replaces: also when the new name is the old one.
        return failed(dos_error::kAccessDenied);
      case SimulatedLookup::missing_node:
        break;
    }
    // Open handles keep the node and go on working, but their entries keep the old path, under
    // which their later calls are logged.
    files_.move_node(old_path, new_path);
    renames_.push_back(
        {SimulatedFileSystem::key_of(old_path), SimulatedFileSystem::key_of(new_path)});
    return DosResult{};
  });
}

DosResult SimulatedMachine::create(std::string_view path) {
  return perform(SimulatedCall::create, 0, SimulatedFileSystem::key_of(path), 0, [&] {
    // Tested before anything is touched: open_node would refuse too, but only after the file had
    // been cut or made.
    if (!free_handle()) return failed(dos_error::kTooManyOpenFiles);
    switch (files_.look_up(path)) {
      case SimulatedLookup::missing_directory:
        return failed(dos_error::kPathNotFound);
      case SimulatedLookup::directory:
        return failed(dos_error::kAccessDenied);
      case SimulatedLookup::node: {
        // An existing file is cut to nothing; a device is simply opened.
        const std::shared_ptr<SimulatedNode> node = files_.node(path);
        if (!node->is_device()) {
          files_.drive(*SimulatedFileSystem::drive_of(SimulatedFileSystem::key_of(path)))
              ->free_bytes += static_cast<std::uint32_t>(node->bytes.size());
          // Handles already open on this file share the node and see it empty at once.
          node->bytes.clear();
        }
        break;
      }
      case SimulatedLookup::missing_node:
        files_.add_file(path, "");
        break;
    }
    // A node stands at the path by now, so the lookup in open_node succeeds. The handle can both
    // read and write, unlike one from open.
    return open_node(path, true, true);
  });
}

DosResult SimulatedMachine::open(std::string_view path, DosAccess access) {
  return perform(SimulatedCall::open, 0, SimulatedFileSystem::key_of(path), 0, [&] {
    return open_node(path, access == DosAccess::read, access == DosAccess::write);
  });
}

DosResult SimulatedMachine::read(DosHandle handle, std::span<std::uint8_t> buffer) {
  return perform(SimulatedCall::read, handle, path_of(handle), buffer.size(), [&] {
    OpenHandle* entry = handle_of(handle);
    if (entry == nullptr) return failed(dos_error::kInvalidHandle);
    if (!entry->readable) return failed(dos_error::kAccessDenied);
    SimulatedNode& node = *entry->node;
    const std::string& source = node.is_device() ? node.device_input : node.bytes;
    // A device has one read position for all its handles; a file has one per handle.
    std::size_t& position = node.is_device() ? node.device_input_position : entry->position;
    // The inner min keeps the subtraction from wrapping when the file was cut below this handle's
    // position. With 10 bytes, position 8 and a buffer of 5, n is 2; at the end n is 0, which is a
    // success.
    const std::size_t n =
        std::min(buffer.size(), source.size() - std::min(position, source.size()));
    if (n > 0) std::memcpy(buffer.data(), source.data() + position, n);
    position += n;
    return DosResult{dos_error::kNone, static_cast<std::uint16_t>(n)};
  });
}

DosResult SimulatedMachine::write(DosHandle handle, std::span<const std::uint8_t> bytes) {
  return perform(SimulatedCall::write, handle, path_of(handle), bytes.size(), [&] {
    OpenHandle* entry = handle_of(handle);
    if (entry == nullptr) return failed(dos_error::kInvalidHandle);
    if (!entry->writable) return failed(dos_error::kAccessDenied);
    // The exchange clears the limit, so that it shortens one write only.
    if (const std::optional<std::size_t> limit = std::exchange(write_limit_, std::nullopt)) {
      bytes = bytes.first(std::min(bytes.size(), *limit));
    }
    std::string& contents = entry->node->bytes;
    if (entry->node->is_device()) {
      std::optional<std::size_t>& room = entry->node->device_room;
      // With room for 5, a write of 8 takes 5 and leaves 0. The next one takes nothing and still
      // succeeds, so only the returned count tells the caller.
      const std::size_t n = room ? std::min(*room, bytes.size()) : bytes.size();
      if (room) *room -= n;
      contents.append(reinterpret_cast<const char*>(bytes.data()), n);
      // The watcher gets just the bytes taken, once they are in the contents.
      if (entry->node == console_ && console_watcher_) {
        console_watcher_({reinterpret_cast<const char*>(bytes.data()), n});
      }
      return DosResult{dos_error::kNone, static_cast<std::uint16_t>(n)};
    }
    SimulatedDrive& drive = *files_.drive(entry->drive);
    if (bytes.empty()) {
      // A write of nothing cuts the file at the position.
      if (entry->position < contents.size()) {
        // The bytes cut off go back to the drive: 10 bytes cut at position 4 free 6.
        drive.free_bytes += static_cast<std::uint32_t>(contents.size() - entry->position);
        contents.resize(entry->position);
      }
      return DosResult{};
    }
    // Overwritten bytes cost nothing; bytes past the end take free space.
    const std::size_t room = contents.size() - entry->position + drive.free_bytes;
    // With 10 bytes, position 6 and 3 free, room is 7: a write of 9 takes 7, the file grows to 13
    // and the free space falls to 0. A full disk is thus a short count, not an error.
    const std::size_t n = std::min(bytes.size(), room);
    if (entry->position + n > contents.size()) {
      drive.free_bytes -= static_cast<std::uint32_t>(entry->position + n - contents.size());
      contents.resize(entry->position + n);
    }
    std::memcpy(contents.data() + entry->position, bytes.data(), n);
    entry->position += n;
    return DosResult{dos_error::kNone, static_cast<std::uint16_t>(n)};
  });
}

DosResult SimulatedMachine::seek_end(DosHandle handle) {
  return perform(SimulatedCall::seek_end, handle, path_of(handle), 0, [&] {
    OpenHandle* entry = handle_of(handle);
    if (entry == nullptr) return failed(dos_error::kInvalidHandle);
    if (entry->node->is_device()) return DosResult{};
    entry->position = entry->node->bytes.size();
    // The result holds only the low 16 bits: at 70000 it is 4464, while the position keeps the
    // full value.
    return DosResult{dos_error::kNone, static_cast<std::uint16_t>(entry->position & 0xFFFFU)};
  });
}

DosResult SimulatedMachine::close(DosHandle handle) {
  return perform(SimulatedCall::close, handle, path_of(handle), 0, [&] {
    // Only the handle goes; a file's node lives on in files_, and the number is free for the next
    // open.
    if (handles_.erase(handle) == 0) return failed(dos_error::kInvalidHandle);
    return DosResult{};
  });
}

DosResult SimulatedMachine::device_information(DosHandle handle) {
  return perform(SimulatedCall::device_information, handle, path_of(handle), 0, [&] {
    const OpenHandle* entry = handle_of(handle);
    if (entry == nullptr) return failed(dos_error::kInvalidHandle);
    return DosResult{dos_error::kNone, entry->information};
  });
}

DosResult SimulatedMachine::set_raw_mode(DosHandle handle) {
  return perform(SimulatedCall::set_raw_mode, handle, path_of(handle), 0, [&] {
    OpenHandle* entry = handle_of(handle);
    if (entry == nullptr) return failed(dos_error::kInvalidHandle);
    // Only a character device has a raw mode.
    if ((entry->information & device_info::kCharacterDevice) == 0) {
      return failed(dos_error::kAccessDenied);
    }
    // Kept in this handle's entry, so other handles on the same device are not switched.
    entry->information |= device_info::kRawMode;
    return DosResult{dos_error::kNone, entry->information};
  });
}

std::uint16_t SimulatedMachine::extended_error() {
  // Before version 3 the function does not exist; the machine answers anyway,
  // so a caller that forgets the version test is found out.
  note(SimulatedCall::extended_error);
  return extended_error_;
}

void SimulatedMachine::reset_disk() {
  note(SimulatedCall::reset_disk);
}

void SimulatedMachine::direct_console_output(std::uint8_t byte) {
  note(SimulatedCall::direct_console_output);
  // Joins the text written through the console handles, but the console watcher is not called.
  console_->bytes.push_back(static_cast<char>(byte));
}

CriticalErrorHandler SimulatedMachine::exchange_critical_error_handler(
    CriticalErrorHandler handler) {
  // Hands back the former handler, so that the caller can restore it later.
  return std::exchange(critical_error_handler_, std::move(handler));
}

}  // namespace routecut

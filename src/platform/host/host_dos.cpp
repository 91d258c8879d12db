#include "platform/host/host_dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

#include "platform/host/host_errors.h"
#include "platform/host/host_paths.h"
#include "platform/host/host_regular_file.h"
#include "platform/host/host_rename.h"
#include "platform/host/host_system_calls.h"

namespace routecut {
namespace {

constexpr DosHandle kStandardError = 2;

// 0 when the entry where `path` leads is, through links that stay on the
// drive, a regular file; else the errno that says why not. The links are
// followed on a walk of its own, so that `path` still stands where the entry is.
int regular_file_at(const HostPath& path) {
  HostFolderWalk walk = path.walk.copy();
  if (walk.error() != 0) {
    return walk.error();
  }
  std::string name = path.entry.value_or(path.name);
  mode_t type = 0;
  if (const int error = walk.follow(name, type); error != 0) {
    return error;
  }
  return S_ISREG(type) ? 0 : ENOENT;
}

}  // namespace

HostDos::HostDos(std::string root, HostStandardHandles standard)
    : root_(std::move(root)), standard_output_(standard.output) {
  handles_[kStandardInput] = HostHandle::standard(standard.input);
  handles_[kStandardOutput] = HostHandle::standard(standard.output);
  handles_[kStandardError] = HostHandle::standard(standard.error);
}

HostDos::~HostDos() {
  write_out_gathered_writes();
  standard_output_.flush();
}

void HostDos::write_out_gathered_writes() {
  for (std::optional<HostHandle>& handle : handles_) {
    if (handle) handle->write_out_keeping_failure();
  }
}

std::uint8_t HostDos::current_drive() {
  return kHostDrive;
}

std::optional<std::uint32_t> HostDos::drive_free_space(std::uint8_t drive) {
  struct statvfs status {};
  if (drive != kHostDrive || host_calls().statvfs(root_.path().c_str(), &status) != 0) {
    return std::nullopt;
  }
  const unsigned long long free_bytes =
      static_cast<unsigned long long>(status.f_bavail) * status.f_frsize;
  return static_cast<std::uint32_t>(
      std::min<unsigned long long>(free_bytes, std::numeric_limits<std::uint32_t>::max()));
}

DosResult HostDos::current_directory(std::uint8_t drive, std::string& directory) {
  if (drive != kHostDrive) {
    return refuse(dos_error::kInvalidDrive);
  }
  directory.clear();
  return {};
}

DosResult HostDos::rename(std::string_view old_path, std::string_view new_path) {
  if (drive_letter(old_path) != drive_letter(new_path)) {
    return fail(EXDEV);
  }
  const HostPath from = resolve_host_path(root_, old_path);
  if (from.error != 0) {
    return fail(from.error);
  }
  if (!from.entry) {
    return fail(ENOENT);
  }
  // Only a regular file is renamed, a link to one as the link itself; a
  // folder, a FIFO or a device is not found.
  if (const int error = regular_file_at(from); error != 0) {
    return fail(error);
  }
  const HostPath to = resolve_host_path(root_, new_path);
  if (to.error != 0) {
    return fail(to.error);
  }
  // A name that differs only in case names the same file: it exists.
  if (to.entry) {
    return fail(EEXIST);
  }
  if (const int error =
          rename_no_replace(from.walk.folder(), *from.entry, to.walk.folder(), to.name);
      error != 0) {
    return fail(error);
  }
  return {};
}

DosResult HostDos::create(std::string_view path) {
  HostPath target = resolve_host_path(root_, path, HostLastComponent::named);
  if (target.error != 0) {
    return fail(target.error);
  }
  // The entry of exactly the upper-case name is made or emptied. One spelled
  // otherwise is the user's and is left alone; the new entry wins its lookup.
  const DosResult created = open_handle(target, target.name, O_RDWR | O_CREAT | O_TRUNC);
  if (!created.failed()) created_ = created.value;
  return created;
}

DosResult HostDos::open(std::string_view path, DosAccess access) {
  HostPath target = resolve_host_path(root_, path);
  if (target.error != 0) {
    return fail(target.error);
  }
  // Writing goes only to the entry of exactly the upper-case name: an entry
  // spelled otherwise is the user's, and the file services create the
  // program's own instead.
  if (!target.entry || (access == DosAccess::write && *target.entry != target.name)) {
    return fail(ENOENT);
  }
  return open_handle(target, *target.entry, access == DosAccess::read ? O_RDONLY : O_WRONLY);
}

DosResult HostDos::open_handle(HostPath& target, std::string name, int flags) {
  const auto slot = std::find_if(handles_.begin() + kFirstFileHandle, handles_.end(),
                                 [](const auto& entry) { return !entry.has_value(); });
  if (slot == handles_.end()) {
    return refuse(dos_error::kTooManyOpenFiles);
  }
  mode_t type = 0;
  if (const int error = target.walk.follow(name, type); error != 0) {
    return fail(error);
  }
  HostFd descriptor =
      (flags & O_ACCMODE) == O_WRONLY ? take_creation(target.walk.folder(), name) : HostFd();
  if (descriptor.get() < 0) {
    const int fd = open_regular_file(target.walk.folder(), name, flags, type);
    if (fd < 0) {
      return fail(-fd);
    }
    descriptor = HostFd(fd);
  }
  slot->emplace(HostHandle::file(std::move(descriptor)));
  return {dos_error::kNone, static_cast<std::uint16_t>(slot - handles_.begin())};
}

DosResult HostDos::read(DosHandle handle, std::span<std::uint8_t> buffer) {
  HostHandle* host = find(handle);
  if (host == nullptr) {
    return refuse(dos_error::kInvalidHandle);
  }
  settle_standard_output(handle);
  const HostIo io = host->read(buffer.first(std::min(buffer.size(), kLargestTransfer)));
  return result_of(io, host->character_device());
}

DosResult HostDos::write(DosHandle handle, std::span<const std::uint8_t> bytes) {
  // Most writes are a line to standard output, which joins its stream: they
  // take no more than that, in a call short enough to be compiled into its caller.
  if (handle == kStandardOutput && !bytes.empty() && bytes.size() <= kLargestTransfer &&
      handles_[kStandardOutput]) [[likely]] {
    standard_output_.put(bytes);
    return {dos_error::kNone, static_cast<std::uint16_t>(bytes.size())};
  }
  return write_to_handle(handle, bytes);
}

DosResult HostDos::write_joined_past_short_path(std::span<const std::uint8_t> first,
                                                std::span<const std::uint8_t> second) {
  return write_joined_as_one_write(*this, first, second);
}

DosResult HostDos::write_to_handle(DosHandle handle, std::span<const std::uint8_t> bytes) {
  HostHandle* host = find(handle);
  if (host == nullptr) {
    return refuse(dos_error::kInvalidHandle);
  }
  bytes = bytes.first(std::min(bytes.size(), kLargestTransfer));
  if (handle == kStandardOutput && !bytes.empty()) {
    standard_output_.put(bytes);
    return {dos_error::kNone, static_cast<std::uint16_t>(bytes.size())};
  }
  settle_standard_output(handle);
  const HostIo io = bytes.empty() ? host->cut() : host->write(bytes);
  return result_of(io, host->character_device());
}

DosResult HostDos::seek_end(DosHandle handle) {
  HostHandle* host = find(handle);
  if (host == nullptr) {
    return refuse(dos_error::kInvalidHandle);
  }
  settle_standard_output(handle);
  const HostIo io = host->seek_end();
  // The low word of the new position; the caller needs only the outcome.
  return result_of(io, host->character_device());
}

DosResult HostDos::close(DosHandle handle) {
  HostHandle* host = find(handle);
  if (host == nullptr) {
    return refuse(dos_error::kInvalidHandle);
  }
  settle_standard_output(handle);
  // The handle leaves the table first, so a failing close cannot leave it half open.
  HostHandle closing = std::move(*host);
  handles_[handle].reset();
  if (handle == created_) {
    created_ = 0;
    Creation kept;
    const int error = closing.release(kept.descriptor);
    struct stat status {};
    if (host_calls().fstat(kept.descriptor.get(), &status) == 0) {
      kept.device = status.st_dev;
      kept.inode = status.st_ino;
      creation_ = std::move(kept);
    }
    return error != 0 ? fail(error) : DosResult{};
  }
  if (const int error = closing.close(); error != 0) {
    return fail(error, closing.character_device());
  }
  return {};
}

DosResult HostDos::device_information(DosHandle handle) {
  const HostHandle* host = find(handle);
  if (host == nullptr) {
    return refuse(dos_error::kInvalidHandle);
  }
  const std::optional<std::uint16_t> word = host->device_information();
  if (!word) {
    return fail(errno);
  }
  return {dos_error::kNone, *word};
}

DosResult HostDos::set_raw_mode(DosHandle handle) {
  HostHandle* host = find(handle);
  if (host == nullptr) {
    return refuse(dos_error::kInvalidHandle);
  }
  if (!host->character_device()) {
    return refuse(dos_error::kAccessDenied);
  }
  host->set_raw_mode();
  return {};
}

void HostDos::direct_console_output(std::uint8_t byte) {
  standard_output_.put(std::span<const std::uint8_t>(&byte, 1));
}

CriticalErrorHandler HostDos::exchange_critical_error_handler(CriticalErrorHandler handler) {
  return std::exchange(critical_error_handler_, std::move(handler));
}

HostFd HostDos::take_creation(int folder, const std::string& name) {
  struct stat status {};
  if (creation_.descriptor.get() < 0 ||
      host_calls().fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
      status.st_dev != creation_.device || status.st_ino != creation_.inode) {
    return {};
  }
  HostFd descriptor = std::move(creation_.descriptor);
  // Opened again, the file is written from its start.
  if (host_calls().lseek(descriptor.get(), 0, SEEK_SET) < 0) return {};
  return descriptor;
}

HostHandle* HostDos::find(DosHandle handle) {
  if (handle >= handles_.size() || !handles_[handle]) {
    return nullptr;
  }
  return &*handles_[handle];
}

void HostDos::settle_standard_output(DosHandle handle) {
  if (handle <= kStandardError) {
    standard_output_.flush();
  }
}

DosResult HostDos::result_of(const HostIo& io, bool character_device) {
  if (io.error != 0) {
    return fail(io.error, character_device);
  }
  return {dos_error::kNone, static_cast<std::uint16_t>(io.count)};
}

DosResult HostDos::fail(int host_errno, bool character_device) {
  const HostErrorCode code = translate_host_error(host_errno);
  extended_error_ = code.extended;
  if (code.critical && critical_error_handler_) {
    // The handler raises a run-time error and does not come back; should it
    // return after all, the call fails as it does without a handler.
    critical_error_handler_(CriticalError{*code.critical, !character_device, character_device});
  }
  return {code.error, 0};
}

DosResult HostDos::refuse(std::uint16_t error) {
  extended_error_ = error;
  return {error, 0};
}

}  // namespace routecut

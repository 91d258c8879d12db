#include "platform/windows/windows_dos.h"

#include <windows.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/windows/windows_console.h"
#include "platform/windows/windows_errors.h"
#include "platform/windows/windows_text.h"

namespace routecut {
namespace {

constexpr DosHandle kStandardError = 2;
constexpr std::size_t kLargestTransfer = std::numeric_limits<std::uint16_t>::max();
// Where the process's current directory has no drive letter (a network
// share), the program sees drive C:.
constexpr std::uint8_t kDriveWithoutLetter = 2;

std::optional<std::uint8_t> drive_of(std::wstring_view path) {
  if (path.size() < 2 || path[1] != L':') return std::nullopt;
  const wchar_t letter = path[0] >= L'a' && path[0] <= L'z' ? path[0] - L'a' + L'A' : path[0];
  if (letter < L'A' || letter > L'Z') return std::nullopt;
  return static_cast<std::uint8_t>(letter - L'A');
}

std::wstring root_of(std::uint8_t drive) {
  return {static_cast<wchar_t>(L'A' + drive), L':', L'\\'};
}

WindowsHandle standard_handle(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  return {handle, false,
          handle != nullptr && handle != INVALID_HANDLE_VALUE
              ? GetFileType(handle)
              : static_cast<unsigned long>(FILE_TYPE_UNKNOWN)};
}

int read_file(void* handle, void* buffer, unsigned long size, unsigned long* got) {
  return ReadFile(handle, buffer, size, got, nullptr);
}

}  // namespace

WindowsDos::WindowsDos()
    : standard_output_(GetStdHandle(STD_OUTPUT_HANDLE)), read_call_(read_file) {
  handles_[kStandardInput] = standard_handle(STD_INPUT_HANDLE);
  handles_[kStandardOutput] = standard_handle(STD_OUTPUT_HANDLE);
  handles_[kStandardError] = standard_handle(STD_ERROR_HANDLE);
  const std::uint8_t drive = current_drive();
  for (DosHandle handle = 0; handle <= kStandardError; ++handle) handles_[handle]->drive = drive;
}

WindowsDos::~WindowsDos() {
  standard_output_.flush();
  for (std::optional<WindowsHandle>& entry : handles_) {
    if (entry && entry->owned) CloseHandle(entry->handle);
  }
}

std::uint8_t WindowsDos::current_drive() {
  std::wstring directory(MAX_PATH, L'\0');
  const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(directory.size()), directory.data());
  directory.resize(length < directory.size() ? length : 0);
  return drive_of(directory).value_or(kDriveWithoutLetter);
}

std::optional<std::uint32_t> WindowsDos::drive_free_space(std::uint8_t drive) {
  ULARGE_INTEGER available{};
  if (GetDiskFreeSpaceExW(root_of(drive).c_str(), &available, nullptr, nullptr) == 0) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(
      std::min<ULONGLONG>(available.QuadPart, std::numeric_limits<std::uint32_t>::max()));
}

DosResult WindowsDos::current_directory(std::uint8_t drive, std::string& directory) {
  if (drive > 25 || GetDriveTypeW(root_of(drive).c_str()) == DRIVE_NO_ROOT_DIR) {
    return refuse(dos_error::kInvalidDrive);
  }
  // "X:" alone names the drive's current directory, the process's own for
  // the current drive and the one Windows keeps for each other drive.
  const std::wstring drive_only{static_cast<wchar_t>(L'A' + drive), L':'};
  std::wstring full(MAX_PATH, L'\0');
  const DWORD length =
      GetFullPathNameW(drive_only.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length == 0 || length >= full.size()) return fail(GetLastError());
  full.resize(length);
  std::wstring_view below_root = full;
  below_root.remove_prefix(std::min<std::size_t>(3, below_root.size()));
  while (!below_root.empty() && below_root.back() == L'\\') below_root.remove_suffix(1);
  directory = pc_name(below_root);
  return {};
}

DosResult WindowsDos::rename(std::string_view old_path, std::string_view new_path) {
  const std::wstring from = wide_name(old_path);
  const std::wstring to = wide_name(new_path);
  // Two drive letters are two drives, also where Windows keeps both on one
  // volume (a substituted drive, Wine's drives): a file never moves between them.
  if (drive_of(from) != drive_of(to)) return fail(ERROR_NOT_SAME_DEVICE);
  const DWORD attributes = GetFileAttributesW(from.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return fail(GetLastError());
  // Only a file is renamed: a folder of the old name is no file of it.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return fail(ERROR_FILE_NOT_FOUND);
  // A file is not renamed to a name that is already there, its own name in
  // any case of letters included, which Windows would take as done.
  if (GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES) {
    return fail(ERROR_ALREADY_EXISTS);
  }
  // Without MOVEFILE_REPLACE_EXISTING an existing name is never replaced, and
  // without MOVEFILE_COPY_ALLOWED a file never moves to another drive.
  if (MoveFileExW(from.c_str(), to.c_str(), 0) == 0) return fail(GetLastError());
  return {};
}

DosResult WindowsDos::create(std::string_view path) {
  return open_handle(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
}

DosResult WindowsDos::open(std::string_view path, DosAccess access) {
  return open_handle(path, access == DosAccess::read ? GENERIC_READ : GENERIC_WRITE, OPEN_EXISTING);
}

DosResult WindowsDos::open_handle(std::string_view path, unsigned long access,
                                  unsigned long disposition) {
  const auto slot = std::find_if(handles_.begin() + kFirstFileHandle, handles_.end(),
                                 [](const auto& entry) { return !entry.has_value(); });
  if (slot == handles_.end()) return refuse(dos_error::kTooManyOpenFiles);
  const std::wstring name = wide_name(path);
  // A path on a drive that is not there leads nowhere.
  if (const std::optional<std::uint8_t> drive = drive_of(name);
      drive && GetDriveTypeW(root_of(*drive).c_str()) == DRIVE_NO_ROOT_DIR) {
    return refuse(dos_error::kPathNotFound);
  }
  // Others may read and write the file meanwhile, as in the system's
  // compatibility mode. A folder cannot be opened this way: access denied.
  HANDLE handle = CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return fail(GetLastError());
  slot->emplace(
      WindowsHandle{handle, true, GetFileType(handle), drive_of(name).value_or(current_drive())});
  return {dos_error::kNone, static_cast<std::uint16_t>(slot - handles_.begin())};
}

DosResult WindowsDos::read(DosHandle handle, std::span<std::uint8_t> buffer) {
  WindowsHandle* entry = find(handle);
  if (entry == nullptr) return refuse(dos_error::kInvalidHandle);
  settle_standard_output(handle);
  DWORD got = 0;
  const auto size = static_cast<DWORD>(std::min(buffer.size(), kLargestTransfer));
  if (read_call_(entry->handle, buffer.data(), size, &got) == 0) {
    const DWORD error = GetLastError();
    // A pipe whose writer has gone, like a file, has simply ended.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return {dos_error::kNone, 0};
    return fail(error, entry->type == FILE_TYPE_CHAR);
  }
  return {dos_error::kNone, static_cast<std::uint16_t>(got)};
}

DosResult WindowsDos::write(DosHandle handle, std::span<const std::uint8_t> bytes) {
  WindowsHandle* entry = find(handle);
  if (entry == nullptr) return refuse(dos_error::kInvalidHandle);
  bytes = bytes.first(std::min(bytes.size(), kLargestTransfer));
  if (handle == kStandardOutput && !bytes.empty()) {
    standard_output_.put(bytes);
    return {dos_error::kNone, static_cast<std::uint16_t>(bytes.size())};
  }
  settle_standard_output(handle);
  if (bytes.empty()) {
    // A write of nothing ends a file here; a device or a pipe has no end to move.
    if (entry->type == FILE_TYPE_DISK && SetEndOfFile(entry->handle) == 0) return fail_last(entry);
    return {};
  }
  std::size_t total = 0;
  while (total < bytes.size()) {
    DWORD written = 0;
    if (WriteFile(entry->handle, bytes.data() + total, static_cast<DWORD>(bytes.size() - total),
                  &written, nullptr) == 0) {
      const DWORD error = GetLastError();
      // A full disk cuts the write short; it does not fail.
      if (is_disk_full(error)) break;
      return fail(error, entry->type == FILE_TYPE_CHAR);
    }
    if (written == 0) break;
    total += written;
  }
  return {dos_error::kNone, static_cast<std::uint16_t>(total)};
}

DosResult WindowsDos::write_joined_to_standard_output(std::span<const std::uint8_t> first,
                                                      std::span<const std::uint8_t> second) {
  const std::size_t size = first.size() + second.size();
  if (size == 0 || size > kLargestTransfer || find(kStandardOutput) == nullptr) {
    return write_joined_as_one_write(*this, first, second);
  }
  standard_output_.put(first);
  standard_output_.put(second);
  return {dos_error::kNone, static_cast<std::uint16_t>(size)};
}

DosResult WindowsDos::seek_end(DosHandle handle) {
  WindowsHandle* entry = find(handle);
  if (entry == nullptr) return refuse(dos_error::kInvalidHandle);
  settle_standard_output(handle);
  // A device or a pipe cannot seek: it stays at position 0.
  if (entry->type != FILE_TYPE_DISK) return {};
  LARGE_INTEGER position{};
  if (SetFilePointerEx(entry->handle, LARGE_INTEGER{}, &position, FILE_END) == 0) {
    return fail_last(entry);
  }
  // The low word of the new position; the caller needs only the outcome.
  return {dos_error::kNone, static_cast<std::uint16_t>(position.QuadPart)};
}

DosResult WindowsDos::close(DosHandle handle) {
  WindowsHandle* entry = find(handle);
  if (entry == nullptr) return refuse(dos_error::kInvalidHandle);
  settle_standard_output(handle);
  // The handle leaves the table first, so a failing close cannot leave it half open.
  const WindowsHandle closing = *entry;
  handles_[handle].reset();
  if (closing.owned && CloseHandle(closing.handle) == 0) return fail_last(&closing);
  return {};
}

DosResult WindowsDos::device_information(DosHandle handle) {
  const WindowsHandle* entry = find(handle);
  if (entry == nullptr) return refuse(dos_error::kInvalidHandle);
  // A pipe is what the system made of a redirection: a file on the current drive.
  if (entry->type != FILE_TYPE_CHAR) return {dos_error::kNone, entry->drive};
  std::uint16_t word = device_info::kCharacterDevice;
  if (is_console(entry->handle)) word |= device_info::kConsoleInput | device_info::kConsoleOutput;
  if (entry->raw_mode) word |= device_info::kRawMode;
  return {dos_error::kNone, word};
}

DosResult WindowsDos::set_raw_mode(DosHandle handle) {
  WindowsHandle* entry = find(handle);
  if (entry == nullptr) return refuse(dos_error::kInvalidHandle);
  if (entry->type != FILE_TYPE_CHAR) return refuse(dos_error::kAccessDenied);
  entry->raw_mode = true;
  return {};
}

void WindowsDos::direct_console_output(std::uint8_t byte) {
  standard_output_.put(std::span<const std::uint8_t>(&byte, 1));
}

CriticalErrorHandler WindowsDos::exchange_critical_error_handler(CriticalErrorHandler handler) {
  return std::exchange(critical_error_handler_, std::move(handler));
}

WindowsHandle* WindowsDos::find(DosHandle handle) {
  if (handle >= handles_.size() || !handles_[handle]) return nullptr;
  return &*handles_[handle];
}

void WindowsDos::settle_standard_output(DosHandle handle) {
  if (handle <= kStandardError) standard_output_.flush();
}

DosResult WindowsDos::fail(unsigned long windows_error, bool character_device) {
  const WindowsErrorCode code = translate_windows_error(windows_error);
  extended_error_ = code.extended;
  if (code.critical && critical_error_handler_) {
    // The handler raises a run-time error and does not come back; should it
    // return after all, the call fails as it does without a handler.
    critical_error_handler_(CriticalError{*code.critical, !character_device, character_device});
  }
  return {code.error, 0};
}

DosResult WindowsDos::fail_last(const WindowsHandle* handle) {
  const DWORD error = GetLastError();
  return fail(error, handle != nullptr && handle->type == FILE_TYPE_CHAR);
}

DosResult WindowsDos::refuse(std::uint16_t error) {
  extended_error_ = error;
  return {error, 0};
}

}  // namespace routecut

// The seam between the program and the operating system.
//
// The program asks for everything through this interface, in the terms of the
// old PC system it was written for: numbered handles, access codes, device
// information words and the system's own error codes. HostDos maps it onto
// POSIX; SimulatedMachine (tests) keeps drives, files and faults in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace routecut {

using DosHandle = std::uint16_t;
inline constexpr DosHandle kStandardInput = 0;
inline constexpr DosHandle kStandardOutput = 1;
// The system keeps 20 handles per process; files get them from 5 up, the
// lowest free one first.
inline constexpr std::size_t kHandleTableSize = 20;
inline constexpr DosHandle kFirstFileHandle = 5;

// Error codes as the system reports them (0 means success).
namespace dos_error {
inline constexpr std::uint16_t kNone = 0;
inline constexpr std::uint16_t kFileNotFound = 2;
inline constexpr std::uint16_t kPathNotFound = 3;
inline constexpr std::uint16_t kTooManyOpenFiles = 4;
inline constexpr std::uint16_t kAccessDenied = 5;
inline constexpr std::uint16_t kInvalidHandle = 6;
inline constexpr std::uint16_t kInvalidDrive = 15;
inline constexpr std::uint16_t kNotSameDevice = 17;
// Extended error codes (function 59h).
inline constexpr std::uint16_t kSharingViolation = 32;
inline constexpr std::uint16_t kLockViolation = 33;
inline constexpr std::uint16_t kCannotMake = 82;
}  // namespace dos_error

// Bits of the device information word (function 44h, subfunction 0).
namespace device_info {
inline constexpr std::uint16_t kConsoleInput = 0x0001;
inline constexpr std::uint16_t kConsoleOutput = 0x0002;
inline constexpr std::uint16_t kNullDevice = 0x0004;
inline constexpr std::uint16_t kRawMode = 0x0020;
inline constexpr std::uint16_t kCharacterDevice = 0x0080;
}  // namespace device_info

enum class DosAccess : std::uint8_t { read = 0, write = 1 };

// The outcome of one system call: error 0 and a value (a handle, a count, an
// information word), or a non-zero error code.
struct DosResult {
  std::uint16_t error = dos_error::kNone;
  std::uint16_t value = 0;

  [[nodiscard]] bool failed() const { return error != dos_error::kNone; }
};

struct DosVersion {
  std::uint8_t major = 0;
  std::uint8_t minor = 0;
};

// What the system hands the critical-error handler (interrupt 24h).
struct CriticalError {
  std::uint8_t code = 0;          // 0 write-protected, 1 bad unit, 2 not ready, 7 unknown medium,
                                  // 9 out of paper, 10 write fault, ...
  bool on_disk_drive = true;      // false when the system says the device is not a disk drive
  bool character_device = false;  // the failing device is a character device
};

// Critical errors
namespace critical_error {
inline constexpr std::uint8_t kWriteProtected = 0;
inline constexpr std::uint8_t kBadUnit = 1;
inline constexpr std::uint8_t kNotReady = 2;
inline constexpr std::uint8_t kUnknownMedium = 7;
inline constexpr std::uint8_t kOutOfPaper = 9;
inline constexpr std::uint8_t kWriteFault = 10;
inline constexpr std::uint8_t kGeneralFailure = 12;
}  // namespace critical_error

// The program's critical-error handler. It never returns to the system: it
// raises a run-time error, which abandons the system call that met the error.
using CriticalErrorHandler = std::function<void(const CriticalError&)>;

class Dos {
 public:
  Dos() = default;
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;
  virtual ~Dos() = default;

  // Function 30h.
  virtual DosVersion version() = 0;
  // Function 4Ah: the bytes of memory the system grants the program's data.
  virtual std::uint32_t granted_memory() = 0;
  // Function 33h: the system's own break checking, read and set.
  virtual bool break_checking() = 0;
  virtual void set_break_checking(bool on) = 0;
  // Interrupt 2Ah, function 0: whether a network layer is installed.
  virtual bool network_installed() = 0;

  // Drives are numbered from 0 for A:.
  // Function 19h.
  virtual std::uint8_t current_drive() = 0;
  // Function 36h: the free bytes of a drive, or nothing when the drive does not exist.
  virtual std::optional<std::uint32_t> drive_free_space(std::uint8_t drive) = 0;
  // Function 47h: the current directory of a drive without its leading
  // backslash ("" for the root, "WORK\NET" below it).
  virtual DosResult current_directory(std::uint8_t drive, std::string& directory) = 0;

  // Paths are full paths: "C:\WORK\ROUTES.TXT".
  // Function 56h: a file, never a folder, gets the new path on its own drive.
  // Never replaces what stands at the new path, the file itself included.
  virtual DosResult rename(std::string_view old_path, std::string_view new_path) = 0;
  // Function 3Ch with attributes 0: the value is the new handle.
  virtual DosResult create(std::string_view path) = 0;
  // Function 3Dh: the value is the handle.
  virtual DosResult open(std::string_view path, DosAccess access) = 0;
  // Function 3Fh: the value is the number of bytes delivered (0 at the end).
  virtual DosResult read(DosHandle handle, std::span<std::uint8_t> buffer) = 0;
  // Function 40h: the value is the number of bytes written; a write of zero
  // bytes cuts the file at its current position.
  virtual DosResult write(DosHandle handle, std::span<const std::uint8_t> bytes) = 0;
  // Function 42h, from the end with offset 0.
  virtual DosResult seek_end(DosHandle handle) = 0;
  // Function 3Eh.
  virtual DosResult close(DosHandle handle) = 0;
  // Function 44h, subfunction 0: the value is the device information word.
  virtual DosResult device_information(DosHandle handle) = 0;
  // Function 44h, subfunction 1, setting the raw-mode bit of a character
  // device; a file has none and refuses it (access denied).
  virtual DosResult set_raw_mode(DosHandle handle) = 0;
  // Function 59h: the extended error code of the last failed call.
  virtual std::uint16_t extended_error() = 0;
  // Function 0Dh.
  virtual void reset_disk() = 0;

  // Function 06h with a byte below 0FFh: written to standard output, untested.
  virtual void direct_console_output(std::uint8_t byte) = 0;
  // Function 40h on standard output with the bytes of `first` and then of
  // `second` as one write of both, with that write's outcome: a line and its
  // line end go out without being copied together first.
  virtual DosResult write_joined_to_standard_output(std::span<const std::uint8_t> first,
                                                    std::span<const std::uint8_t> second) = 0;
  // Standard output that the system holds back reaches its destination;
  // called before the process ends. A system that writes every byte at once
  // has nothing to do.
  virtual void flush_standard_output() {}

  // Interrupt 24h vector (functions 35h and 25h): installs a handler and
  // returns the one it replaces.
  virtual CriticalErrorHandler exchange_critical_error_handler(CriticalErrorHandler handler) = 0;
};

// write_joined_to_standard_output made as it is defined: the two parts copied
// together and written to standard output in one write.
inline DosResult write_joined_as_one_write(Dos& dos, std::span<const std::uint8_t> first,
                                           std::span<const std::uint8_t> second) {
  std::vector<std::uint8_t> joined(first.begin(), first.end());
  joined.insert(joined.end(), second.begin(), second.end());
  return dos.write(kStandardOutput, joined);
}

// Writes a text by direct console output, byte by byte.
inline void write_direct(Dos& dos, std::string_view text) {
  for (const char c : text) dos.direct_console_output(static_cast<std::uint8_t>(c));
}

}  // namespace routecut

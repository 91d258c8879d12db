// The system on a POSIX host.
//
// Drive C: is the only drive and the current one; its root is a host folder
// (the working directory unless told otherwise), opened at its first use and
// kept open, and its current directory is the root. Names are found without
// regard to letter case, and what the program creates gets upper-case names.
// Handles 0, 1 and 2 are the process's standard input, output and error;
// files get handles from 5 up, the lowest free one first, in a table of 20
// handles as the system keeps per process.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <limits>
#include <optional>
#include <string>

#include "platform/dos.h"
#include "platform/host/host_file_descriptor.h"
#include "platform/host/host_handle.h"
#include "platform/host/host_paths.h"
#include "platform/host/host_standard_output.h"

namespace routecut {

// The host descriptors behind handles 0, 1 and 2. They stay open when the
// system is gone.
struct HostStandardHandles {
  int input = STDIN_FILENO;
  int output = STDOUT_FILENO;
  int error = STDERR_FILENO;
};

class HostDos final : public Dos {
 public:
  explicit HostDos(std::string root = ".", HostStandardHandles standard = {});
  // Gathered writes and standard output go out while the handles they may
  // use are still there.
  ~HostDos() override;

  DosVersion version() override { return {6, 22}; }
  // The host grants the program its whole data region.
  std::uint32_t granted_memory() override { return 65536; }
  // The host has no break checking of its own to switch; the setting is kept.
  bool break_checking() override { return break_checking_; }
  void set_break_checking(bool on) override { break_checking_ = on; }
  bool network_installed() override { return false; }
  std::uint8_t current_drive() override;
  std::optional<std::uint32_t> drive_free_space(std::uint8_t drive) override;
  DosResult current_directory(std::uint8_t drive, std::string& directory) override;
  DosResult rename(std::string_view old_path, std::string_view new_path) override;
  DosResult create(std::string_view path) override;
  DosResult open(std::string_view path, DosAccess access) override;
  DosResult read(DosHandle handle, std::span<std::uint8_t> buffer) override;
  DosResult write(DosHandle handle, std::span<const std::uint8_t> bytes) override;
  DosResult seek_end(DosHandle handle) override;
  DosResult close(DosHandle handle) override;
  DosResult device_information(DosHandle handle) override;
  DosResult set_raw_mode(DosHandle handle) override;
  std::uint16_t extended_error() override { return extended_error_; }
  // The host's file cache is shared by every process: what was written is
  // already what everyone reads, so there is nothing to write back.
  void reset_disk() override {}
  void direct_console_output(std::uint8_t byte) override;
  CriticalErrorHandler exchange_critical_error_handler(CriticalErrorHandler handler) override;
  // The two parts joined as standard output takes them, on write's short path.
  DosResult write_joined_to_standard_output(std::span<const std::uint8_t> first,
                                            std::span<const std::uint8_t> second) override {
    const std::size_t size = first.size() + second.size();
    if (size != 0 && size <= kLargestTransfer && handles_[kStandardOutput]) [[likely]] {
      standard_output_.put_joined(first, second);
      return {dos_error::kNone, static_cast<std::uint16_t>(size)};
    }
    return write_joined_past_short_path(first, second);
  }
  void flush_standard_output() override { standard_output_.flush(); }
  // The writes gathered on every file go out; a failure is the outcome of
  // the next call on its handle.
  void write_out_gathered_writes();

 private:
  // The most bytes that one read or write transfers.
  static constexpr std::size_t kLargestTransfer = std::numeric_limits<std::uint16_t>::max();

  HostHandle* find(DosHandle handle);
  // write_joined_to_standard_output, for all but the two parts of one transfer
  // to an open standard output.
  [[gnu::noinline]] DosResult write_joined_past_short_path(std::span<const std::uint8_t> first,
                                                           std::span<const std::uint8_t> second);
  // write, for all but the bytes of one transfer to an open standard output.
  [[gnu::noinline]] DosResult write_to_handle(DosHandle handle,
                                              std::span<const std::uint8_t> bytes);
  // Opens the regular file `name` of the folder where `target` stands, through
  // links that stay on the drive, behind the lowest free handle.
  DosResult open_handle(HostPath& target, std::string name, int flags);
  // Standard output goes out before anything else touches a standard handle,
  // which may share its destination.
  void settle_standard_output(DosHandle handle);
  // A failed call: the host's errno becomes the system's code, or a critical
  // error for the installed handler.
  // The outcome of a transfer: the low word of its count, or its failure.
  DosResult result_of(const HostIo& io, bool character_device);
  DosResult fail(int host_errno, bool character_device = false);
  DosResult refuse(std::uint16_t error);

  // The descriptor of the file made by the last create, kept when its
  // handle is closed: opening that file again for writing uses it, so that a
  // file whose permissions refuse writing (a umask that takes them away) is
  // still written, as the one who created it may.
  struct Creation {
    HostFd descriptor;
    dev_t device = 0;
    ino_t inode = 0;
  };
  // The kept creation's descriptor, when the entry `name` of `folder` is
  // that file; else an empty one.
  HostFd take_creation(int folder, const std::string& name);

  HostRootFolder root_;
  HostStandardOutput standard_output_;
  std::array<std::optional<HostHandle>, kHandleTableSize> handles_;
  DosHandle created_ = 0;  // the handle of the last create while it is open; 0 for none
  Creation creation_;
  std::uint16_t extended_error_ = dos_error::kNone;
  CriticalErrorHandler critical_error_handler_;
  bool break_checking_ = false;
};

}  // namespace routecut

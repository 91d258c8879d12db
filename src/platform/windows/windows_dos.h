// The system on Windows.
//
// Drives are Windows' own: the current drive and directory are the
// process's, the other drives' current directories those Windows keeps for
// them, and "C:\NET\BGP.LST" is that very file. Names are Windows' own too,
// found without regard to letter case; the program's bytes are the PC's
// character set (code page 437). Handles 0, 1 and 2 are the process's
// standard input, output and error; files get handles from 5 up, the lowest
// free one first, in a table of 20 handles as the system keeps per process.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "platform/dos.h"
#include "platform/windows/windows_standard_output.h"

namespace routecut {

// The call that reads a Windows handle, made as ReadFile is: nonzero when it
// read, otherwise zero with the error for GetLastError.
using WindowsReadCall = int (*)(void* handle, void* buffer, unsigned long size, unsigned long* got);

// One open handle: the Windows handle behind it and what kind of thing it is.
struct WindowsHandle {
  void* handle = nullptr;
  bool owned = false;      // opened by name; a standard handle stays open
  unsigned long type = 0;  // GetFileType
  std::uint8_t drive = 0;  // the drive of a file
  bool raw_mode = false;
};

class WindowsDos final : public Dos {
 public:
  WindowsDos();
  ~WindowsDos() override;

  DosVersion version() override { return {6, 22}; }
  // The program gets its whole data region.
  std::uint32_t granted_memory() override { return 65536; }
  // Windows has no break checking of its own to switch; the setting is kept.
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
  // The two parts put into standard output one after the other.
  DosResult write_joined_to_standard_output(std::span<const std::uint8_t> first,
                                            std::span<const std::uint8_t> second) override;
  DosResult seek_end(DosHandle handle) override;
  DosResult close(DosHandle handle) override;
  DosResult device_information(DosHandle handle) override;
  DosResult set_raw_mode(DosHandle handle) override;
  std::uint16_t extended_error() override { return extended_error_; }
  // Windows' file cache is shared by every process: there is nothing to write back.
  void reset_disk() override {}
  void direct_console_output(std::uint8_t byte) override;
  CriticalErrorHandler exchange_critical_error_handler(CriticalErrorHandler handler) override;
  void flush_standard_output() override { standard_output_.flush(); }

  // Reads are made through `call` instead of ReadFile from now on, so that a
  // test meets the failures Windows gives and Wine does not.
  void replace_read_call(WindowsReadCall call) { read_call_ = call; }

 private:
  WindowsHandle* find(DosHandle handle);
  DosResult open_handle(std::string_view path, unsigned long access, unsigned long disposition);
  // Standard output goes out before anything else touches a standard handle,
  // which may share its destination.
  void settle_standard_output(DosHandle handle);
  // A failed call: Windows' code becomes the system's, or a critical error
  // for the installed handler.
  DosResult fail(unsigned long windows_error, bool character_device = false);
  DosResult fail_last(const WindowsHandle* handle = nullptr);
  DosResult refuse(std::uint16_t error);

  WindowsStandardOutput standard_output_;
  std::array<std::optional<WindowsHandle>, kHandleTableSize> handles_;
  std::uint16_t extended_error_ = dos_error::kNone;
  CriticalErrorHandler critical_error_handler_;
  bool break_checking_ = false;
  WindowsReadCall read_call_;
};

}  // namespace routecut

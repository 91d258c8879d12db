// The simulated machine that every logic test runs against.
//
// It keeps drives, directories, files and character devices in memory, hands
// out handles numbered as the system does (0 to 4 taken by the standard
// devices, files from 5 up), takes standard input from a scripted byte source
// and captures standard output, and delivers the faults a test injects: error
// codes with their extended error, short writes on a full disk, and critical
// errors passed to the installed handler. Every call is logged.
//
// Defaults: drive C: with an empty root is the current drive, system version
// 3.30, 20 handles, both standard handles the console.
//
// The machine is put together from parts (the file system, the faults, the
// handles); further devices join it the same way, each as a part of its own
// behind the calls of the seam that reach it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"
#include "platform/simulated/simulated_faults.h"
#include "platform/simulated/simulated_file_system.h"

namespace routecut {

struct SimulatedRename {
  std::string from;
  std::string to;

  bool operator==(const SimulatedRename&) const = default;
};

class SimulatedMachine : public Dos {
 public:
  // The device information word of the console on the standard handles.
  static constexpr std::uint16_t kConsoleDevice =
      device_info::kCharacterDevice | device_info::kConsoleInput | device_info::kConsoleOutput;

  SimulatedMachine();

  // Drives, given by letter.
  void add_drive(char letter, std::uint32_t free_bytes = SimulatedFileSystem::kPlentyOfSpace);
  // "WORK\NET" below the root, "" for the root; the directory is made when missing.
  void set_current_directory(char letter, std::string_view directory);
  // Writes that would take more than this fall short ("disk full").
  void set_free_space(char letter, std::uint32_t bytes);

  // Files, directories and devices, by full path.
  void add_directory(std::string_view path) { files_.add_directory(path); }
  void add_file(std::string_view path, std::string_view bytes) { files_.add_file(path, bytes); }
  void add_device(std::string_view path, std::uint16_t device_information,
                  std::string_view input = {}) {
    files_.add_device(path, device_information, input);
  }
  // A device that takes only this many more bytes: its writes fall short after them.
  void set_device_room(std::string_view path, std::size_t bytes);
  // A file's bytes, or nothing when there is no file of that path.
  [[nodiscard]] std::optional<std::string> file(std::string_view path) const;
  // Every byte written to a device.
  [[nodiscard]] std::string device_output(std::string_view path) const;
  // A file, device or directory of that path.
  [[nodiscard]] bool exists(std::string_view path) const;
  // The whole tree as a harness compares it before and after a run: every
  // file by its key (upper case, backslashes) with its bytes, and every directory.
  [[nodiscard]] std::map<std::string, std::string> files() const { return files_.files(); }
  [[nodiscard]] const std::set<std::string>& directories() const { return files_.directories(); }
  // The renames that went through, in order, by the keys of their paths.
  [[nodiscard]] const std::vector<SimulatedRename>& renames() const { return renames_; }

  // The standard handles.
  void set_standard_input(std::string_view bytes);
  // Everything written to handles 1 and 2 and through direct console output, in order.
  [[nodiscard]] const std::string& standard_output() const { return console_->bytes; }
  // Sets the word device_information reports for an open handle (the standard
  // ones included): a redirected standard output is a file, for instance.
  void set_device_information(DosHandle handle, std::uint16_t information);

  void set_version(DosVersion version) { version_ = version; }
  // What extended_error reports until the next failed call.
  void set_extended_error(std::uint16_t code) { extended_error_ = code; }
  // The memory the system grants the program (64 KiB unless set).
  void set_granted_memory(std::uint32_t bytes) { granted_memory_ = bytes; }
  // Called with the bytes of every write to the console, as they are written.
  void on_standard_output(std::function<void(std::string_view)> watcher) {
    console_watcher_ = std::move(watcher);
  }
  // Opening fails with "too many open files" once this many handles are open.
  void set_handle_limit(std::size_t limit) { handle_limit_ = limit; }
  [[nodiscard]] std::size_t open_handle_count() const { return handles_.size(); }

  void inject(SimulatedFault fault) { faults_.inject(std::move(fault)); }
  [[nodiscard]] bool faults_delivered() const { return faults_.empty(); }

  [[nodiscard]] const std::vector<LoggedCall>& calls() const { return log_; }
  // The sizes of the writes to a file, in order.
  [[nodiscard]] std::vector<std::size_t> write_sizes(std::string_view path) const;
  [[nodiscard]] std::size_t count(SimulatedCall call, std::string_view path = {}) const;

  // The system's side of the seam.
  DosVersion version() override;
  std::uint32_t granted_memory() override { return granted_memory_; }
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
  // One write of both parts, as the hosts make it: a fault or a break meets it as a write.
  DosResult write_joined_to_standard_output(std::span<const std::uint8_t> first,
                                            std::span<const std::uint8_t> second) override {
    return write_joined_as_one_write(*this, first, second);
  }
  DosResult seek_end(DosHandle handle) override;
  DosResult close(DosHandle handle) override;
  DosResult device_information(DosHandle handle) override;
  DosResult set_raw_mode(DosHandle handle) override;
  std::uint16_t extended_error() override;
  void reset_disk() override;
  void direct_console_output(std::uint8_t byte) override;
  CriticalErrorHandler exchange_critical_error_handler(CriticalErrorHandler handler) override;

 private:
  struct OpenHandle {
    std::shared_ptr<SimulatedNode> node;
    std::string path;
    std::uint8_t drive = 0;  // of a file
    std::size_t position = 0;
    bool readable = true;
    bool writable = true;
    std::uint16_t information = 0;
  };

  // A fault waiting for this call, delivered: a critical error goes to the
  // handler (which does not return), an error code comes back as the result.
  std::optional<DosResult> injected(SimulatedCall call, DosHandle handle, std::string_view path,
                                    std::size_t size);
  // Runs a call: an injected fault, or else the body; logs the outcome.
  template <typename Body>
  DosResult perform(SimulatedCall call, DosHandle handle, std::string_view path, std::size_t size,
                    Body body);
  // Logs a call that cannot fail.
  void note(SimulatedCall call);
  // Fails with a code of the system's own, which is also the extended error.
  DosResult failed(std::uint16_t error);
  [[nodiscard]] OpenHandle* handle_of(DosHandle handle);
  [[nodiscard]] std::string path_of(DosHandle handle);
  // A free handle number, or nothing when the limit is reached.
  [[nodiscard]] std::optional<DosHandle> free_handle() const;
  DosResult open_node(std::string_view path, bool readable, bool writable);
  [[nodiscard]] std::uint8_t drive_letter_number(char letter) const;

  SimulatedFileSystem files_;
  SimulatedFaults faults_;
  std::vector<LoggedCall> log_;
  std::vector<SimulatedRename> renames_;
  // What the write now being made may take at most, from an injected fault.
  std::optional<std::size_t> write_limit_;
  std::shared_ptr<SimulatedNode> console_;
  std::shared_ptr<SimulatedNode> null_device_;
  std::map<DosHandle, OpenHandle> handles_;
  std::size_t handle_limit_ = kHandleTableSize;
  std::uint8_t current_drive_ = 2;
  DosVersion version_{3, 30};
  std::uint32_t granted_memory_ = 65536;
  bool break_checking_ = true;
  std::function<void(std::string_view)> console_watcher_;
  std::uint16_t extended_error_ = dos_error::kNone;
  CriticalErrorHandler critical_error_handler_;
};

}  // namespace routecut

// A system for the console's tests: it keeps what reaches direct console
// output and standard output, delivers standard input from a string, and
// holds the critical-error handler. File services are not used by the
// console and fail.
#pragma once

#include <string>

#include "platform/dos.h"

namespace routecut {

// A test fills standard_input and, if wanted, sets fail_writes, lets the console work on this
// object, then looks at the two output strings. Those stay separate, so a test can tell which way
// a byte went out. The other answers are fixed values that do not depend on earlier calls.
class RecordingDos : public Dos {
 public:
  std::string direct_output;
  std::string standard_output;
  std::string standard_input;
  // Index of the next byte of standard_input to deliver; it carries over from one read to the
  // next.
  std::size_t input_read = 0;
  bool fail_writes = false;

  DosVersion version() override { return {3, 30}; }
  std::uint32_t granted_memory() override { return 65536; }
  bool break_checking() override { return false; }
  bool network_installed() override { return false; }
  void set_break_checking(bool) override {}
  std::uint8_t current_drive() override { return 2; }
  std::optional<std::uint32_t> drive_free_space(std::uint8_t) override { return std::nullopt; }
  DosResult current_directory(std::uint8_t, std::string&) override { return unused(); }
  DosResult rename(std::string_view, std::string_view) override { return unused(); }
  DosResult create(std::string_view) override { return unused(); }
  DosResult open(std::string_view, DosAccess) override { return unused(); }
  // Delivers what is left, up to the size of the buffer. With "AB\r" waiting, two-byte reads
  // return counts of 2, 1 and then 0; that last one still carries kNone, so the end of input shows
  // as a zero count and not as an error.
  DosResult read(DosHandle handle, std::span<std::uint8_t> buffer) override {
    if (handle != kStandardInput) return unused();
    std::uint16_t count = 0;
    while (count < buffer.size() && input_read < standard_input.size()) {
      buffer[count++] = static_cast<std::uint8_t>(standard_input[input_read++]);
    }
    return {dos_error::kNone, count};
  }
  DosResult write(DosHandle handle, std::span<const std::uint8_t> bytes) override {
    // A refused write records nothing and reports zero bytes. The flag has no effect on
    // direct_console_output, which keeps recording.
    if (handle != kStandardOutput || fail_writes) return {dos_error::kAccessDenied, 0};
    standard_output.append(bytes.begin(), bytes.end());
    return {dos_error::kNone, static_cast<std::uint16_t>(bytes.size())};
  }
  DosResult write_joined_to_standard_output(std::span<const std::uint8_t> first,
                                            std::span<const std::uint8_t> second) override {
    return write_joined_as_one_write(*this, first, second);
  }
  DosResult seek_end(DosHandle) override { return unused(); }
  DosResult close(DosHandle) override { return unused(); }
  DosResult device_information(DosHandle) override { return unused(); }
  DosResult set_raw_mode(DosHandle) override { return unused(); }
  std::uint16_t extended_error() override { return 0; }
  void reset_disk() override {}
  void direct_console_output(std::uint8_t byte) override {
    direct_output.push_back(static_cast<char>(byte));
  }
  CriticalErrorHandler exchange_critical_error_handler(CriticalErrorHandler handler) override {
    // After the swap the parameter holds the handler that was in place, so a caller can put it
    // back by passing the returned one in again.
    std::swap(handler, handler_);
    return handler;
  }

 private:
  static DosResult unused() { return {dos_error::kInvalidHandle, 0}; }
  CriticalErrorHandler handler_;
};

}  // namespace routecut

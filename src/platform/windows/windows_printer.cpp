/*
 * Sends printed bytes to a file, a device or a command's standard input, opening the target on the
 * first print and keeping it open until destruction. At most one of file_ and command_ is set, and
 * that choice steers both the writing and the closing. A failed open leaves both null, so the next
 * print tries again.
 */
#include "platform/windows/windows_printer.h"

#include <windows.h>

#include "platform/dos.h"
#include "platform/windows/windows_text.h"

namespace routecut {
namespace {

constexpr const char* kPrinterDevice = "PRN";

// What the printer's own failures are to the system; anything else is a write fault.
std::uint8_t printer_failure(DWORD error) {
  switch (error) {
    case ERROR_NOT_READY:
      return critical_error::kNotReady;
    case ERROR_OUT_OF_PAPER:
      return critical_error::kOutOfPaper;
    default:
      return critical_error::kWriteFault;
  }
}

}  // namespace

// Null and empty are replaced here, so target_ has a first character for open to look at.
WindowsPrinter::WindowsPrinter(const char* target)
    : target_(target != nullptr && *target != '\0' ? target : kPrinterDevice) {}

WindowsPrinter::~WindowsPrinter() {
  // _pclose ends the command's input and waits for the command to finish.
  if (command_ != nullptr) _pclose(command_);
  if (file_ != nullptr) CloseHandle(file_);
}

std::optional<std::uint8_t> WindowsPrinter::open() {
  if (file_ != nullptr || command_ != nullptr) return std::nullopt;
  if (target_.front() == '|') {
    // The bar itself is skipped, and binary mode keeps the runtime from turning each "\n" into
    // "\r\n".
    command_ = _popen(target_.c_str() + 1, "wb");
    if (command_ == nullptr) return critical_error::kNotReady;
    return std::nullopt;
  }
  // With append access alone, each write to a file lands at its end; OPEN_ALWAYS creates a file
  // that is not there yet.
  HANDLE file = CreateFileW(wide_name(target_).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return critical_error::kNotReady;
  file_ = file;
  return std::nullopt;
}

std::optional<std::uint8_t> WindowsPrinter::print(std::span<const std::uint8_t> bytes) {
  if (std::optional<std::uint8_t> failure = open()) return failure;
  return write_all(bytes);
}

std::optional<std::uint8_t> WindowsPrinter::write_all(std::span<const std::uint8_t> bytes) {
  if (command_ != nullptr) {
    // The flush hands the bytes over now, so a broken pipe is reported by this print and not left
    // until the close.
    if (std::fwrite(bytes.data(), 1, bytes.size(), command_) != bytes.size() ||
        std::fflush(command_) != 0) {
      return critical_error::kWriteFault;
    }
    return std::nullopt;
  }
  while (!bytes.empty()) {
    DWORD written = 0;
    if (WriteFile(file_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) == 0) {
      return printer_failure(GetLastError());
    }
    // A write that succeeds with no bytes would leave the span as it is and repeat forever.
    if (written == 0) return critical_error::kWriteFault;
    bytes = bytes.subspan(written);
  }
  return std::nullopt;
}

}  // namespace routecut

// Run-time errors: every failure of the program is one of these numbers.
//
// A failing operation calls raise_error, which throws RunTimeError; the stop
// sequence catches it in one place, writes the report and ends the run.
#pragma once

#include <cstdint>
#include <exception>

namespace routecut {

using ErrorNumber = std::uint8_t;

namespace error {
inline constexpr ErrorNumber kIllegalFunctionCall = 5;
inline constexpr ErrorNumber kOverflow = 6;
inline constexpr ErrorNumber kOutOfMemory = 7;
inline constexpr ErrorNumber kDivisionByZero = 11;
inline constexpr ErrorNumber kOutOfStringSpace = 14;
inline constexpr ErrorNumber kStringFormulaTooComplex = 16;
inline constexpr ErrorNumber kDeviceTimeout = 24;
inline constexpr ErrorNumber kDeviceFault = 25;
inline constexpr ErrorNumber kOutOfPaper = 27;
inline constexpr ErrorNumber kBadFileNameOrNumber = 52;
inline constexpr ErrorNumber kFileNotFound = 53;
inline constexpr ErrorNumber kBadFileMode = 54;
inline constexpr ErrorNumber kFileAlreadyOpen = 55;
inline constexpr ErrorNumber kDeviceIoError = 57;
inline constexpr ErrorNumber kFileAlreadyExists = 58;
inline constexpr ErrorNumber kDiskFull = 61;
inline constexpr ErrorNumber kInputPastEndOfFile = 62;
inline constexpr ErrorNumber kBadRecordNumber = 63;
inline constexpr ErrorNumber kBadFileName = 64;
inline constexpr ErrorNumber kTooManyFiles = 67;
inline constexpr ErrorNumber kDeviceUnavailable = 68;
inline constexpr ErrorNumber kPermissionDenied = 70;
inline constexpr ErrorNumber kDiskNotReady = 71;
inline constexpr ErrorNumber kDiskMediaError = 72;
inline constexpr ErrorNumber kRenameAcrossDisks = 74;
inline constexpr ErrorNumber kPathFileAccessError = 75;
inline constexpr ErrorNumber kPathNotFound = 76;
inline constexpr ErrorNumber kUnprintableError = 255;
}  // namespace error

class RunTimeError : public std::exception {
 public:
  explicit RunTimeError(ErrorNumber number) : number_(number) {}

  [[nodiscard]] ErrorNumber number() const { return number_; }
  [[nodiscard]] const char* what() const noexcept override { return "run-time error"; }

 private:
  ErrorNumber number_;
};

// Stops the current step with a run-time error; never returns to it. Kept
// out of line, so that the paths that may fail stay small.
[[noreturn, gnu::cold, gnu::noinline]] void raise_error(ErrorNumber number);

}  // namespace routecut

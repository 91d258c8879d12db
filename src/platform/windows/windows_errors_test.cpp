/*
 * Checks the translation against literal numbers, and the full-disk test against codes on both
 * sides of it. Most expected errors are plain numbers instead of dos_error names, so that a
 * changed constant fails here too. The rows cover codes that keep their number, codes that become
 * 5 beside a separate extended error, both ends of the device range, and codes the table does not
 * list.
 */
#include "platform/windows/windows_errors.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace routecut {
namespace {

TEST(WindowsErrors, WindowsCodesAreTheSystemsOwn) {
  struct Case {
    DWORD windows_error;
    std::uint16_t error;
    std::uint16_t extended;
    std::optional<std::uint8_t> critical;
  };
  // ERROR_ALREADY_EXISTS, ERROR_FILE_EXISTS and ERROR_NOT_SUPPORTED have no table entry, so their
  // rows hold the fallback to 5 in place.
  const Case cases[] = {
      {ERROR_FILE_NOT_FOUND, 2, 2, std::nullopt},
      {ERROR_PATH_NOT_FOUND, 3, 3, std::nullopt},
      {ERROR_INVALID_NAME, 3, 3, std::nullopt},
      {ERROR_DIRECTORY, 3, 3, std::nullopt},
      {ERROR_TOO_MANY_OPEN_FILES, 4, 4, std::nullopt},
      {ERROR_ACCESS_DENIED, 5, 5, std::nullopt},
      {ERROR_ALREADY_EXISTS, 5, 5, std::nullopt},
      {ERROR_FILE_EXISTS, 5, 5, std::nullopt},
      {ERROR_INVALID_HANDLE, 6, 6, std::nullopt},
      {ERROR_INVALID_DRIVE, 15, 15, std::nullopt},
      {ERROR_NOT_SAME_DEVICE, 17, 17, std::nullopt},
      {ERROR_SHARING_VIOLATION, 5, 32, std::nullopt},
      {ERROR_LOCK_VIOLATION, 5, 33, std::nullopt},
      {ERROR_DISK_FULL, 5, 82, std::nullopt},
      {ERROR_HANDLE_DISK_FULL, 5, 82, std::nullopt},
      // The device errors, 19 up to 31, are the critical errors 0 up to 12.
      {ERROR_WRITE_PROTECT, 5, 19, critical_error::kWriteProtected},
      {ERROR_BAD_UNIT, 5, 20, critical_error::kBadUnit},
      {ERROR_NOT_READY, 5, 21, critical_error::kNotReady},
      {ERROR_OUT_OF_PAPER, 5, 28, critical_error::kOutOfPaper},
      {ERROR_WRITE_FAULT, 5, 29, critical_error::kWriteFault},
      {ERROR_GEN_FAILURE, 5, 31, critical_error::kGeneralFailure},
      {ERROR_SHARING_BUFFER_EXCEEDED, 5, 5, std::nullopt},  // 36: past the device errors
      {ERROR_NOT_SUPPORTED, 5, 5, std::nullopt},
  };
  for (const Case& c : cases) {
    const WindowsErrorCode code = translate_windows_error(c.windows_error);
    // The Windows code goes into the failure message, which would otherwise not tell which row
    // failed.
    EXPECT_EQ(code.error, c.error) << c.windows_error;
    EXPECT_EQ(code.extended, c.extended) << c.windows_error;
    EXPECT_EQ(code.critical, c.critical) << c.windows_error;
  }
}

TEST(WindowsErrors, OnlyAFullDiskCutsAWriteShort) {
  EXPECT_TRUE(is_disk_full(ERROR_DISK_FULL));
  EXPECT_TRUE(is_disk_full(ERROR_HANDLE_DISK_FULL));
  // A write fault lies in the device range and must stay a failure: taken for a full disk, it
  // would pass as a write cut short.
  EXPECT_FALSE(is_disk_full(ERROR_WRITE_FAULT));
  EXPECT_FALSE(is_disk_full(ERROR_ACCESS_DENIED));
}

}  // namespace
}  // namespace routecut

/*
 * Checks the mapping from critical errors to run-time errors on a simulated machine whose version
 * and extended error each test can set. The cases cover both stages of the choice, the version
 * limit and the disk reset that comes before the raise.
 */
#include "errors/critical_errors.h"

#include <gtest/gtest.h>

#include "platform/simulated/simulated_machine.h"
#include "testing/error_of.h"

namespace routecut {
namespace {

TEST(CriticalErrorsTest, EachConditionBecomesItsRunTimeError) {
  struct Case {
    CriticalError failure;
    std::uint16_t extended_error;
    ErrorNumber expected;
  };
  // A failure holds its code, then whether it was on a disk drive, then whether the device is a
  // character device.
  const CriticalError disk_not_ready{critical_error::kNotReady, true, false};
  // The first two rows share one failure with the row for extended error 21, so their different
  // result comes from the extended error alone.
  const Case cases[] = {
      {disk_not_ready, dos_error::kSharingViolation, error::kPermissionDenied},
      {disk_not_ready, dos_error::kLockViolation, error::kPermissionDenied},
      {{critical_error::kWriteProtected, true, false}, 19, error::kPermissionDenied},
      {{critical_error::kBadUnit, true, false}, 20, error::kDeviceUnavailable},
      {{critical_error::kOutOfPaper, false, true}, 28, error::kOutOfPaper},
      {{critical_error::kWriteFault, false, true}, 29, error::kDeviceFault},
      {disk_not_ready, 21, error::kDiskNotReady},
      {{critical_error::kUnknownMedium, true, false}, 26, error::kDiskMediaError},
      {{critical_error::kNotReady, false, true}, 21, error::kDeviceTimeout},
      // Not on a disk drive, yet no character device: counts as a disk drive.
      {{critical_error::kNotReady, false, false}, 21, error::kDiskNotReady},
      {{critical_error::kUnknownMedium, false, true}, 26, error::kDeviceIoError},
      {{critical_error::kGeneralFailure, true, false}, 31, error::kDeviceIoError},
  };
  for (const Case& c : cases) {
    // A new machine for each row keeps one row's extended error out of the next.
    SimulatedMachine machine;
    machine.set_extended_error(c.extended_error);
    EXPECT_EQ(critical_error_number(machine, c.failure), c.expected)
        << int{c.failure.code} << " " << c.extended_error;
  }
}

TEST(CriticalErrorsTest, SharingViolationsNeedSystemVersionThree) {
  SimulatedMachine machine;
  // Major version 2 is below 3, so the violation set next is not consulted and the code decides.
  machine.set_version({2, 11});
  machine.set_extended_error(dos_error::kSharingViolation);
  EXPECT_EQ(critical_error_number(machine, {critical_error::kNotReady, true, false}),
            error::kDiskNotReady);
}

TEST(CriticalErrorsTest, AWriteProtectedDiskResetsTheDiskBuffersAndRaises70) {
  SimulatedMachine machine;
  EXPECT_EQ(error_of([&] {
              handle_critical_error(machine, {critical_error::kWriteProtected, true, false});
            }),
            error::kPermissionDenied);
  // Exactly one reset, made although the handler leaves by raising.
  EXPECT_EQ(machine.count(SimulatedCall::reset_disk), 1U);
}

}  // namespace
}  // namespace routecut

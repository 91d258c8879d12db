#include "platform/simulated/simulated_machine.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace routecut {
namespace {

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string read_all(Dos& dos, DosHandle handle, std::size_t block) {
  std::string text;
  std::vector<std::uint8_t> buffer(block);
  while (true) {
    const DosResult read = dos.read(handle, buffer);
    EXPECT_FALSE(read.failed());
    if (read.value == 0) return text;
    text.append(reinterpret_cast<const char*>(buffer.data()), read.value);
  }
}

class SimulatedMachineTest : public ::testing::Test {
 protected:
  SimulatedMachine machine;
};

TEST_F(SimulatedMachineTest, FilesAreReadWrittenAndCutThroughNumberedHandles) {
  machine.add_file("c:\\work\\routes.txt", "0123456789");
  EXPECT_TRUE(machine.exists("C:\\WORK"));
  const DosResult first = machine.open("C:\\WORK\\ROUTES.TXT", DosAccess::read);
  ASSERT_FALSE(first.failed());
  EXPECT_EQ(first.value, SimulatedMachine::kFirstFileHandle);
  EXPECT_EQ(read_all(machine, first.value, 4), "0123456789");
  EXPECT_EQ(machine.write(first.value, bytes_of("x")).error, dos_error::kAccessDenied);
  EXPECT_EQ(machine.device_information(first.value).value, 2);  // a file on drive C:

  const DosResult second = machine.open("C:/WORK/routes.txt", DosAccess::write);
  ASSERT_FALSE(second.failed());
  EXPECT_EQ(second.value, SimulatedMachine::kFirstFileHandle + 1);
  EXPECT_EQ(machine.write(second.value, bytes_of("ab")).value, 2);
  EXPECT_EQ(machine.write(second.value, {}).value, 0);  // cuts at the position
  EXPECT_EQ(machine.file("C:\\WORK\\ROUTES.TXT"), "ab");
  EXPECT_EQ(machine.seek_end(second.value).value, 2);
  EXPECT_FALSE(machine.close(first.value).failed());
  EXPECT_EQ(machine.close(first.value).error, dos_error::kInvalidHandle);
  // The lowest free number comes back first.
  EXPECT_EQ(machine.create("C:\\NEW").value, SimulatedMachine::kFirstFileHandle);
  EXPECT_EQ(machine.file("C:\\NEW"), "");
  // Every write is logged, the refused one too.
  EXPECT_EQ(machine.write_sizes("C:\\WORK\\ROUTES.TXT"), (std::vector<std::size_t>{1, 2, 0}));
}

TEST_F(SimulatedMachineTest, OpenAndCreateFailAsTheSystemDoes) {
  machine.add_directory("C:\\WORK");
  EXPECT_EQ(machine.open("C:\\NONE", DosAccess::read).error, dos_error::kFileNotFound);
  EXPECT_EQ(machine.open("C:\\NODIR\\X", DosAccess::read).error, dos_error::kPathNotFound);
  EXPECT_EQ(machine.open("D:\\X", DosAccess::read).error, dos_error::kPathNotFound);
  EXPECT_EQ(machine.open("C:\\WORK", DosAccess::read).error, dos_error::kAccessDenied);
  EXPECT_EQ(machine.create("C:\\NODIR\\X").error, dos_error::kPathNotFound);
  machine.set_handle_limit(machine.open_handle_count());
  EXPECT_EQ(machine.create("C:\\X").error, dos_error::kTooManyOpenFiles);
  EXPECT_EQ(machine.extended_error(), dos_error::kTooManyOpenFiles);
}

TEST_F(SimulatedMachineTest, RenameNeverReplaces) {
  machine.add_drive('A');
  machine.add_file("C:\\OLD", "old");
  machine.add_file("C:\\TAKEN", "taken");
  machine.add_directory("C:\\SUB");
  const struct {
    std::string_view from;
    std::string_view to;
    std::uint16_t error;
  } refused[] = {
      {"C:\\OLD", "C:\\TAKEN", dos_error::kAccessDenied},
      {"C:\\OLD", "C:\\OLD", dos_error::kAccessDenied},
      {"C:\\OLD", "A:\\NEW", dos_error::kNotSameDevice},
      {"C:\\NONE", "C:\\NEW", dos_error::kFileNotFound},
      {"C:\\NODIR\\OLD", "C:\\NEW", dos_error::kPathNotFound},
      {"C:\\OLD", "C:\\NODIR\\NEW", dos_error::kPathNotFound},
  };
  for (const auto& r : refused) EXPECT_EQ(machine.rename(r.from, r.to).error, r.error) << r.to;
  EXPECT_EQ(machine.file("C:\\OLD"), "old");
  EXPECT_EQ(machine.file("C:\\TAKEN"), "taken");
  EXPECT_FALSE(machine.rename("C:\\OLD", "c:/sub/new").failed());
  EXPECT_FALSE(machine.exists("C:\\OLD"));
  EXPECT_EQ(machine.file("C:\\SUB\\NEW"), "old");
  // Only the rename that went through is on record.
  EXPECT_EQ(machine.renames(), (std::vector<SimulatedRename>{{"C:\\OLD", "C:\\SUB\\NEW"}}));
}

TEST_F(SimulatedMachineTest, TheTreeListsEveryFileAndDirectory) {
  machine.add_drive('A');
  machine.add_file("c:\\work\\a.txt", "a");
  machine.add_file("A:\\B", "");
  machine.add_directory("C:\\EMPTY");
  machine.add_device("C:\\WORK\\DEV", device_info::kCharacterDevice);
  EXPECT_EQ(machine.files(),
            (std::map<std::string, std::string>{{"A:\\B", ""}, {"C:\\WORK\\A.TXT", "a"}}));
  EXPECT_EQ(machine.directories(),
            (std::set<std::string>{"A:\\", "C:\\", "C:\\EMPTY", "C:\\WORK"}));
}

TEST_F(SimulatedMachineTest, AFullDiskTakesOnlyWhatIsLeft) {
  machine.set_free_space('C', 5);
  const DosHandle handle = machine.create("C:\\OUT").value;
  EXPECT_EQ(machine.write(handle, bytes_of("abc")).value, 3);
  EXPECT_EQ(machine.write(handle, bytes_of("defg")).value, 2);
  EXPECT_EQ(machine.drive_free_space(2), 0U);
  EXPECT_EQ(machine.file("C:\\OUT"), "abcde");
  EXPECT_EQ(machine.drive_free_space(3), std::nullopt);
}

TEST_F(SimulatedMachineTest, StandardHandlesAreTheConsoleUntilSetOtherwise) {
  machine.set_standard_input("ab");
  EXPECT_EQ(read_all(machine, kStandardInput, 1), "ab");
  EXPECT_EQ(machine.write(kStandardOutput, bytes_of("x")).value, 1);
  machine.direct_console_output('y');
  EXPECT_EQ(machine.write(kStandardOutput, bytes_of("z")).value, 1);
  EXPECT_EQ(machine.standard_output(), "xyz");
  EXPECT_EQ(machine.device_information(kStandardOutput).value, SimulatedMachine::kConsoleDevice);
  machine.set_device_information(kStandardOutput, 2);
  EXPECT_EQ(machine.device_information(kStandardOutput).value, 2);
  EXPECT_EQ(machine.device_information(kStandardInput).value, SimulatedMachine::kConsoleDevice);
}

TEST_F(SimulatedMachineTest, DevicesStandAtPathsAndTakeRawMode) {
  machine.add_device("C:\\LPT", device_info::kCharacterDevice, "in");
  const DosHandle handle = machine.open("C:\\LPT", DosAccess::write).value;
  EXPECT_EQ(machine.device_information(handle).value, device_info::kCharacterDevice);
  EXPECT_FALSE(machine.set_raw_mode(handle).failed());
  EXPECT_EQ(machine.device_information(handle).value,
            device_info::kCharacterDevice | device_info::kRawMode);
  EXPECT_EQ(machine.write(handle, bytes_of("out")).value, 3);
  EXPECT_EQ(machine.device_output("C:\\LPT"), "out");
  EXPECT_FALSE(machine.file("C:\\LPT").has_value());
  machine.set_device_room("C:\\LPT", 1);
  EXPECT_EQ(machine.write(handle, bytes_of("more")).value, 1);
}

TEST_F(SimulatedMachineTest, InjectedFaultsComeOnceOnTheCallsTheyName) {
  machine.add_file("C:\\A", "a");
  machine.add_file("C:\\B", "b");
  machine.inject(
      {.call = SimulatedCall::open, .path = "C:\\B", .skip = 1, .error = 5, .extended_error = 32});
  EXPECT_FALSE(machine.open("C:\\A", DosAccess::read).failed());  // another path
  EXPECT_FALSE(machine.open("C:\\B", DosAccess::read).failed());  // skipped
  EXPECT_EQ(machine.open("c:\\b", DosAccess::read).error, dos_error::kAccessDenied);
  EXPECT_EQ(machine.extended_error(), dos_error::kSharingViolation);
  EXPECT_FALSE(machine.open("C:\\B", DosAccess::read).failed());
  EXPECT_TRUE(machine.faults_delivered());
}

TEST_F(SimulatedMachineTest, AWriteCanBeMadeToFallShort) {
  const DosHandle handle = machine.create("C:\\OUT").value;
  machine.inject({.call = SimulatedCall::write, .skip = 1, .taken = 2});
  EXPECT_EQ(machine.write(handle, bytes_of("abc")).value, 3);
  const DosResult short_write = machine.write(handle, bytes_of("defg"));
  EXPECT_FALSE(short_write.failed());
  EXPECT_EQ(short_write.value, 2);
  EXPECT_EQ(machine.write(handle, bytes_of("hi")).value, 2);
  EXPECT_EQ(machine.file("C:\\OUT"), "abcdehi");
  EXPECT_EQ(machine.calls().back().value, 2);
  // Only a write can fall short, and it does not fail besides.
  machine.inject({.call = SimulatedCall::read, .taken = 0});
  EXPECT_THROW((void)machine.read(handle, {}), std::logic_error);
}

TEST_F(SimulatedMachineTest, ACriticalErrorGoesToTheHandlerAndTheCallIsAbandoned) {
  const DosHandle handle = machine.create("C:\\OUT").value;
  machine.inject({.call = SimulatedCall::write,
                  .extended_error = 19,
                  .critical = CriticalError{critical_error::kWriteProtected}});
  EXPECT_THROW((void)machine.write(handle, bytes_of("x")), std::logic_error);  // no handler
  EXPECT_EQ(machine.extended_error(), 19);

  std::vector<std::uint8_t> seen;
  const auto previous = machine.exchange_critical_error_handler([&](const CriticalError& e) {
    seen.push_back(e.code);
    throw std::runtime_error("stopped");
  });
  EXPECT_FALSE(previous);
  machine.inject(
      {.call = SimulatedCall::write, .critical = CriticalError{critical_error::kWriteProtected}});
  EXPECT_THROW((void)machine.write(handle, bytes_of("x")), std::runtime_error);
  EXPECT_EQ(seen, std::vector<std::uint8_t>{critical_error::kWriteProtected});
  EXPECT_EQ(machine.file("C:\\OUT"), "");
  EXPECT_TRUE(machine.calls().back().critical);
  EXPECT_EQ(machine.write(handle, bytes_of("x")).value, 1);
}

}  // namespace
}  // namespace routecut

/*
 * Checks the simulated machine in two ways: through the shared DosContract suite, by way of an
 * adapter that turns bare names into paths on drive C:, and through tests of what only the
 * simulation offers, such as scripted input, injected faults and the call log. A test first sets
 * the scene with calls that are not part of the seam (files, drives, limits, faults), then makes
 * calls as a program would, and last reads back the bytes, the log or the extended error. Faults
 * wait in the machine until a matching call meets them, so they have to be injected before that
 * call.
 */
#include "platform/simulated/simulated_machine.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dos_contract_test.h"

namespace routecut {
namespace {

// The simulated machine for the seam's contract: the folder is the root of
// drive C:, and drive A: stands beside it.
class SimulatedContractMachine {
 public:
  // Drive C: is there by default. D: is deliberately not added, because missing_drive() counts on
  // its absence.
  SimulatedContractMachine() { machine_.add_drive('A'); }

  Dos& dos() { return machine_; }
  [[nodiscard]] static std::string path(const std::string& name) { return "C:\\" + name; }
  void plant(const std::string& name, std::string_view bytes) {
    machine_.add_file(path(name), bytes);
  }
  void make_folder(const std::string& name) { machine_.add_directory(path(name)); }
  [[nodiscard]] std::optional<std::string> contents(const std::string& name) const {
    return machine_.file(path(name));
  }
  // Folds files and directories into one map, so that a single comparison before and after a call
  // shows a change to either. The keys are full paths in upper case.
  [[nodiscard]] std::map<std::string, std::string> tree() const {
    std::map<std::string, std::string> tree = machine_.files();
    for (const std::string& directory : machine_.directories()) tree[directory] = "folder";
    return tree;
  }
  // Drives count from 0 for A:, so 2 is C: and 3 is D:.
  [[nodiscard]] static std::uint8_t drive() { return 2; }
  [[nodiscard]] static std::uint8_t missing_drive() { return 3; }
  [[nodiscard]] static std::string path_on_other_drive(const std::string& name) {
    return "A:\\" + name;
  }
  std::optional<DosHandle> open_device() {
    machine_.add_device("C:\\NUL", device_info::kCharacterDevice | device_info::kNullDevice);
    const DosResult opened = machine_.open("C:\\NUL", DosAccess::write);
    if (opened.failed()) return std::nullopt;
    return opened.value;
  }
  // Nothing really holds the file: a fault waits for the next open of this path, which then
  // returns access denied while extended_error() reports the sharing violation. It is spent by
  // that one open.
  bool hold(const std::string& name) {
    plant(name, "held");
    machine_.inject({.call = SimulatedCall::open,
                     .path = path(name),
                     .error = dos_error::kAccessDenied,
                     .extended_error = dos_error::kSharingViolation});
    return true;
  }
  bool make_small_disk(const std::string& name) {
    make_folder(name);
    // The limit is for the whole of drive C:, not for the folder alone. Writes beyond these 32768
    // bytes fall short instead of returning an error.
    machine_.set_free_space('C', 32 * 1024);
    return true;
  }
  // Each call that would change the disk meets the critical error once.
  bool make_protected_disk(const std::string& name, const std::string& file,
                           std::string_view bytes) {
    // Planting goes past the seam, so it makes the folder and file without using up a fault.
    plant(name + "\\" + file, bytes);
    for (const SimulatedCall call :
         {SimulatedCall::create, SimulatedCall::open, SimulatedCall::rename}) {
      machine_.inject({.call = call, .critical = CriticalError{critical_error::kWriteProtected}});
    }
    return true;
  }

 private:
  SimulatedMachine machine_;
};

// The suite calls the adapter's members by name, so renaming one there stops this from compiling.
INSTANTIATE_TYPED_TEST_SUITE_P(Simulated, DosContract, SimulatedContractMachine);

class SimulatedMachineTest : public ::testing::Test {
 protected:
  // googletest builds a new fixture for each test, so files, faults and log entries do not carry
  // over.
  SimulatedMachine machine;
};

TEST_F(SimulatedMachineTest, PathsTakeSlashesAndEveryWriteIsLoggedTheRefusedOneToo) {
  machine.add_file("c:\\work\\routes.txt", "0123456789");
  EXPECT_TRUE(machine.exists("C:\\WORK"));
  const DosResult reading = machine.open("C:\\WORK\\ROUTES.TXT", DosAccess::read);
  ASSERT_FALSE(reading.failed());
  EXPECT_EQ(machine.write(reading.value, text_bytes("x")).error, dos_error::kAccessDenied);
  const DosResult writing = machine.open("C:/WORK/routes.txt", DosAccess::write);
  ASSERT_FALSE(writing.failed());
  // Opening for writing keeps the old bytes and starts at position 0, so the file now reads
  // "ab23456789".
  EXPECT_EQ(machine.write(writing.value, text_bytes("ab")).value, 2);
  // A write of no bytes cuts the file off at the current position, here 2, which leaves "ab".
  EXPECT_EQ(machine.write(writing.value, {}).value, 0);
  EXPECT_EQ(machine.file("C:\\WORK\\ROUTES.TXT"), "ab");
  EXPECT_EQ(machine.write_sizes("C:\\WORK\\ROUTES.TXT"), (std::vector<std::size_t>{1, 2, 0}));
}

TEST_F(SimulatedMachineTest, OpeningStopsAtTheHandleLimit) {
  // Counted from the handles already open, so exactly one is left whatever the standard devices
  // take.
  machine.set_handle_limit(machine.open_handle_count() + 1);
  EXPECT_FALSE(machine.create("C:\\X").failed());
  EXPECT_EQ(machine.create("C:\\Y").error, dos_error::kTooManyOpenFiles);
  EXPECT_EQ(machine.extended_error(), dos_error::kTooManyOpenFiles);
  // The refused create must leave no file behind.
  EXPECT_FALSE(machine.exists("C:\\Y"));
}

TEST_F(SimulatedMachineTest, OnlyTheRenamesThatGoThroughAreOnRecord) {
  machine.add_file("C:\\OLD", "old");
  machine.add_file("C:\\TAKEN", "taken");
  machine.add_directory("C:\\SUB");
  EXPECT_EQ(machine.rename("C:\\OLD", "C:\\TAKEN").error, dos_error::kAccessDenied);
  EXPECT_FALSE(machine.rename("C:\\OLD", "c:/sub/new").failed());
  EXPECT_EQ(machine.file("C:\\SUB\\NEW"), "old");
  // The record holds keys, so "c:/sub/new" appears as "C:\SUB\NEW".
  EXPECT_EQ(machine.renames(), (std::vector<SimulatedRename>{{"C:\\OLD", "C:\\SUB\\NEW"}}));
}

TEST_F(SimulatedMachineTest, TheTreeListsEveryFileAndDirectory) {
  machine.add_drive('A');
  // Adding a file makes its missing parent, which is why C:\WORK is listed below. The device is in
  // neither list.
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
  EXPECT_EQ(machine.write(handle, text_bytes("abc")).value, 3);
  // Of the 5 bytes "abc" took 3, so only "de" fits. The call still succeeds, and the count alone
  // tells the caller that the disk is full.
  EXPECT_EQ(machine.write(handle, text_bytes("defg")).value, 2);
  EXPECT_EQ(machine.drive_free_space(2), 0U);
  EXPECT_EQ(machine.file("C:\\OUT"), "abcde");
  // A drive that does not exist gives nothing, as distinct from the 0 of a full one.
  EXPECT_EQ(machine.drive_free_space(3), std::nullopt);
}

TEST_F(SimulatedMachineTest, StandardHandlesAreTheConsoleUntilSetOtherwise) {
  machine.set_standard_input("ab");
  EXPECT_EQ(read_text_to_end(machine, kStandardInput, 1), "ab");
  EXPECT_EQ(machine.write(kStandardOutput, text_bytes("x")).value, 1);
  // Direct output goes into the same capture as handle 1, so the order "xyz" is kept.
  machine.direct_console_output('y');
  EXPECT_EQ(machine.write(kStandardOutput, text_bytes("z")).value, 1);
  EXPECT_EQ(machine.standard_output(), "xyz");
  EXPECT_EQ(machine.device_information(kStandardOutput).value, SimulatedMachine::kConsoleDevice);
  // The word belongs to a single handle: standard input keeps its own.
  machine.set_device_information(kStandardOutput, 2);
  EXPECT_EQ(machine.device_information(kStandardOutput).value, 2);
  EXPECT_EQ(machine.device_information(kStandardInput).value, SimulatedMachine::kConsoleDevice);
}

TEST_F(SimulatedMachineTest, DevicesStandAtPathsAndKeepWhatIsWrittenToThem) {
  machine.add_device("C:\\LPT", device_info::kCharacterDevice, "in");
  const DosHandle handle = machine.open("C:\\LPT", DosAccess::write).value;
  EXPECT_EQ(machine.device_information(handle).value, device_info::kCharacterDevice);
  EXPECT_EQ(machine.write(handle, text_bytes("out")).value, 3);
  EXPECT_EQ(machine.device_output("C:\\LPT"), "out");
  EXPECT_FALSE(machine.file("C:\\LPT").has_value());
  // The room counts from now on. The 3 bytes already written do not use it up, and "more" gets 1
  // byte in.
  machine.set_device_room("C:\\LPT", 1);
  EXPECT_EQ(machine.write(handle, text_bytes("more")).value, 1);
}

TEST_F(SimulatedMachineTest, InjectedFaultsComeOnceOnTheCallsTheyName) {
  machine.add_file("C:\\A", "a");
  machine.add_file("C:\\B", "b");
  machine.inject(
      {.call = SimulatedCall::open, .path = "C:\\B", .skip = 1, .error = 5, .extended_error = 32});
  EXPECT_FALSE(machine.open("C:\\A", DosAccess::read).failed());  // another path
  EXPECT_FALSE(machine.open("C:\\B", DosAccess::read).failed());  // skipped
  // The open of A did not use up the skip, since its path differs; the first open of B did. This
  // second one meets the fault, although spelled in lower case, and the next passes because the
  // fault is spent.
  EXPECT_EQ(machine.open("c:\\b", DosAccess::read).error, dos_error::kAccessDenied);
  EXPECT_EQ(machine.extended_error(), dos_error::kSharingViolation);
  EXPECT_FALSE(machine.open("C:\\B", DosAccess::read).failed());
  EXPECT_TRUE(machine.faults_delivered());
}

TEST_F(SimulatedMachineTest, AWriteCanBeMadeToFallShort) {
  const DosHandle handle = machine.create("C:\\OUT").value;
  machine.inject({.call = SimulatedCall::write, .skip = 1, .taken = 2});
  EXPECT_EQ(machine.write(handle, text_bytes("abc")).value, 3);
  const DosResult short_write = machine.write(handle, text_bytes("defg"));
  EXPECT_FALSE(short_write.failed());
  EXPECT_EQ(short_write.value, 2);
  // The position moved by the 2 bytes taken, not the 4 asked for, so "hi" follows "abcde"
  // directly.
  EXPECT_EQ(machine.write(handle, text_bytes("hi")).value, 2);
  EXPECT_EQ(machine.file("C:\\OUT"), "abcdehi");
  EXPECT_EQ(machine.calls().back().value, 2);
  // Only a write can fall short, and it does not fail besides.
  machine.inject({.call = SimulatedCall::read, .taken = 0});
  // Injecting the mismatched fault is accepted; the read that meets it throws.
  EXPECT_THROW((void)machine.read(handle, {}), std::logic_error);
}

TEST_F(SimulatedMachineTest, ACriticalErrorGoesToTheHandlerAndTheCallIsAbandoned) {
  const DosHandle handle = machine.create("C:\\OUT").value;
  machine.inject({.call = SimulatedCall::write,
                  .extended_error = 19,
                  .critical = CriticalError{critical_error::kWriteProtected}});
  EXPECT_THROW((void)machine.write(handle, text_bytes("x")), std::logic_error);  // no handler
  // The extended error is set before the throw, so it can be read afterwards.
  EXPECT_EQ(machine.extended_error(), 19);

  std::vector<std::uint8_t> seen;
  const auto previous = machine.exchange_critical_error_handler([&](const CriticalError& e) {
    seen.push_back(e.code);
    // A handler must not return to the call, so this one leaves by an exception, which passes out
    // through write().
    throw std::runtime_error("stopped");
  });
  EXPECT_FALSE(previous);
  machine.inject(
      {.call = SimulatedCall::write, .critical = CriticalError{critical_error::kWriteProtected}});
  EXPECT_THROW((void)machine.write(handle, text_bytes("x")), std::runtime_error);
  EXPECT_EQ(seen, std::vector<std::uint8_t>{critical_error::kWriteProtected});
  EXPECT_EQ(machine.file("C:\\OUT"), "");
  // The abandoned call is still logged and marked critical, though it wrote nothing. The handle
  // stays open, and the next write goes through.
  EXPECT_TRUE(machine.calls().back().critical);
  EXPECT_EQ(machine.write(handle, text_bytes("x")).value, 1);
}

}  // namespace
}  // namespace routecut

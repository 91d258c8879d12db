/*
 * Runs renaming, opening and closing against a simulated machine and compares the run-time errors,
 * file contents, channel records and open handles with what is expected. Refusals that ordinary
 * files cannot provoke are injected as faults into a chosen system call. Many tests loop over a
 * table of cases on one machine, so a case that fails as it should must also leave the files and
 * channels ready for the next one.
 */
#include "files/file_services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/file_fixture.h"

namespace routecut {
namespace {

constexpr std::string_view kRoutes = "C:\\ROUTES.TXT";
constexpr std::string_view kBackup = "C:\\ROUTES.TX_";

// Gives a test one file of known contents and the handle count from before it opens a channel, so
// that a leaked handle shows as a higher count.
class FileServicesTest : public FileTest {
 protected:
  FileServicesTest() {
    machine.add_file(kRoutes, "table");
    baseline_handles = machine.open_handle_count();
  }

  // Serves in two ways: as the count to return to after a refused open, and as a handle limit that
  // leaves no handle for the file.
  std::size_t baseline_handles = 0;
};

// --- rename_file ---

TEST_F(FileServicesTest, RenameGivesTheFileTheNewNameWithItsContents) {
  machine.add_directory("C:\\SUB");
  // A name without a dot is split after its eighth character, so ROUTETABLE below reaches this
  // file.
  machine.add_file("C:\\ROUTETAB.LE", "long");
  // Lower case and a missing drive are settled when the full path is formed: routes.txt becomes
  // C:\ROUTES.TXT.
  files.rename_file("routes.txt", "ROUTES.TX_");
  EXPECT_FALSE(machine.exists(kRoutes));
  EXPECT_EQ(contents(kBackup), "table");
  files.rename_file("ROUTES.TX_", "sub\\moved");
  EXPECT_EQ(contents("C:\\SUB\\MOVED"), "table");
  // The name of nine letters is ROUTETAB.LE; its backup name is a name of its own.
  files.rename_file("ROUTETABLE", "ROUTET.TX_");
  EXPECT_EQ(contents("C:\\ROUTET.TX_"), "long");
}

TEST_F(FileServicesTest, ARefusedRenameChangesNoFile) {
  // With drive A present, A:BCD can fail for lying on another disk. That file is not made here, so
  // the case expects the difference of drives to be reported before a missing file. Drive Z is not
  // added, and a name on it gives kDeviceUnavailable.
  machine.add_drive('A');
  machine.add_file("C:\\X.TX_", "x");
  machine.add_file("C:\\OLD.TX_", "old");
  struct Case {
    std::string old_name;
    std::string new_name;
    ErrorNumber error;
  };
  const Case cases[] = {
      {"NONE.TXT", "NONE.TX_", error::kFileNotFound},
      {"NODIR\\A", "B", error::kPathNotFound},
      {"ROUTES.TXT", "NODIR\\B", error::kPathNotFound},
      {"ROUTES.TXT", "OLD.TX_", error::kFileAlreadyExists},
      {"X.TX_", "X.TX_", error::kFileAlreadyExists},  // never onto itself either
      {"A:BCD", "A.TX_", error::kRenameAcrossDisks},
      {"ROUTES.TEXT", "ROUTES..TX_", error::kBadFileName},
      {"z:x", ".TX_", error::kBadFileName},  // the new name is formed first
      {"z:x", "NEW", error::kDeviceUnavailable},
      {"ROUTES.TXT", "*.TX_", error::kBadFileName},
      {"*.TXT", "A.TX_", error::kBadFileName},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of([&] {
                files.rename_file(std::string_view(c.old_name), std::string_view(c.new_name));
              }),
              c.error)
        << c.old_name << " -> " << c.new_name;
  }
  // Looked at after the loop, because a rename that wrongly went through in one case would show
  // here as a moved or replaced file.
  EXPECT_EQ(contents(kRoutes), "table");
  EXPECT_EQ(contents("C:\\X.TX_"), "x");
  EXPECT_EQ(contents("C:\\OLD.TX_"), "old");
  EXPECT_FALSE(machine.exists("C:\\NONE.TX_"));
  EXPECT_FALSE(machine.exists("C:\\A.TX_"));
}

// Refusals that the system gives only on other hosts: no handle left for a
// folder of a path, or no room for the new entry, are as at a creation; any
// other code is an illegal function call.
TEST_F(FileServicesTest, OtherRenameRefusals) {
  // The code is what the rename itself returns; the extended code is what the system answers when
  // asked for the cause. Code 5 with extended 82 becomes kTooManyFiles on version 3.30, but
  // kFileAlreadyExists on 2.11, where rename_error does not read the extended code. Code 19 has no
  // case of its own there and takes the default.
  struct Case {
    std::uint16_t code;
    std::uint16_t extended;
    DosVersion version;
    ErrorNumber error;
  };
  const Case cases[] = {
      {19, 19, {3, 30}, error::kIllegalFunctionCall},
      {4, 4, {3, 30}, error::kTooManyFiles},
      {5, 82, {3, 30}, error::kTooManyFiles},
      {5, 82, {2, 11}, error::kFileAlreadyExists},  // the cause cannot be asked for
      {5, 5, {3, 30}, error::kFileAlreadyExists},
  };
  for (const Case& c : cases) {
    machine.set_version(c.version);
    machine.inject({.call = SimulatedCall::rename, .error = c.code, .extended_error = c.extended});
    EXPECT_EQ(error_of([&] { files.rename_file("ROUTES.TXT", "ROUTES.TX_"); }), c.error)
        << c.code << "/" << c.extended << " on " << int{c.version.major};
    // The refused rename leaves the old name in place, which the next case needs as its starting
    // point.
    EXPECT_EQ(contents(kRoutes), "table");
  }
}

// --- open_file ---

TEST_F(FileServicesTest, OpeningMakesTheChannelRecord) {
  // The two opens take different paths: the input file must already exist, while NEW.TXT is
  // missing and is created, closed and opened again for writing.
  files.open_file("routes.txt", ChannelMode::input, 1);
  files.open_file("NEW.TXT", ChannelMode::output, 2);
  const ChannelRecord* input = files.channels().find(1);
  const ChannelRecord* output = files.channels().find(2);
  ASSERT_NE(input, nullptr);
  ASSERT_NE(output, nullptr);
  for (const ChannelRecord* record : {input, output}) {
    EXPECT_TRUE(record->data_left);
    EXPECT_FALSE(record->character_device);
    EXPECT_EQ(record->buffer_size, 512);
    EXPECT_EQ(record->bytes_held, 0);
    EXPECT_EQ(record->read_position, 0);
    EXPECT_EQ(record->write_position, 0);
    EXPECT_GE(record->handle, kFirstFileHandle);
  }
  EXPECT_EQ(input->mode, ChannelMode::input);
  EXPECT_EQ(input->full_path, "C:\\ROUTES.TXT");
  // The cut is pending for output alone; make_record sets the flag from the mode.
  EXPECT_FALSE(input->empty_on_first_write);
  EXPECT_EQ(output->mode, ChannelMode::output);
  EXPECT_EQ(output->full_path, "C:\\NEW.TXT");
  EXPECT_TRUE(output->empty_on_first_write);
  EXPECT_NE(input->handle, output->handle);
  // The new file exists, empty, as soon as it is opened.
  EXPECT_EQ(contents("C:\\NEW.TXT"), "");
}

TEST_F(FileServicesTest, AnExistingFileOpenedForOutputIsCutOnlyWhenWrittenOut) {
  files.open_file(kRoutes, ChannelMode::output, 2);
  // Opening for output uses a plain open for writing, which does not shorten the file.
  EXPECT_EQ(contents(kRoutes), "table");
  // Nothing was put in the buffer, yet closing empties the file: flush_channel makes the zero-byte
  // write that cuts it before it looks for waiting bytes.
  files.close_files({2});
  EXPECT_EQ(contents(kRoutes), "");
}

// The order of checks decides which error wins. open_file refuses a number outside 0 to 255, then
// an empty name, then forms the path, and refuses channel 0 only after that. So .TX_ gives the
// number error on channel 256 but the name error on channel 0, while ROUTES.TXT on channel 0
// passes the name checks and gives the number error.
TEST_F(FileServicesTest, ChannelNumbersAndNamesAreCheckedInOrder) {
  // These two channels set up the sharing conflicts: a second open of the same full path is
  // refused when either side is output. The path is compared in its formed state, so "out"
  // collides with OUT.
  files.open_file(kRoutes, ChannelMode::input, 1);
  files.open_file("OUT", ChannelMode::output, 3);
  struct Case {
    std::string name;
    ChannelMode mode;
    std::int16_t channel;
    ErrorNumber error;
  };
  const Case cases[] = {
      {"X", ChannelMode::input, 256, error::kBadFileNameOrNumber},
      {".TX_", ChannelMode::input, 256, error::kBadFileNameOrNumber},
      {"X", ChannelMode::input, -1, error::kBadFileNameOrNumber},
      {"", ChannelMode::input, 5, error::kBadFileNameOrNumber},
      {"", ChannelMode::input, 0, error::kBadFileNameOrNumber},
      {".TX_", ChannelMode::input, 0, error::kBadFileName},
      {"*.TXT", ChannelMode::input, 5, error::kBadFileName},
      {"ROUTES.TXT", ChannelMode::input, 0, error::kBadFileNameOrNumber},
      {"NONE", ChannelMode::input, 1, error::kFileAlreadyOpen},  // before the file is looked for
      {"routes.txt", ChannelMode::output, 5, error::kFileAlreadyOpen},
      {"out", ChannelMode::input, 5, error::kFileAlreadyOpen},
      {"OUT", ChannelMode::output, 5, error::kFileAlreadyOpen},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of([&] { files.open_file(std::string_view(c.name), c.mode, c.channel); }),
              c.error)
        << c.name << " on " << c.channel;
  }
  // Several cases ask for channel 5. Had one of them opened it, later ones would meet
  // kFileAlreadyOpen for the wrong reason.
  EXPECT_EQ(files.channels().find(5), nullptr);
  // Input channels may share a file.
  files.open_file(kRoutes, ChannelMode::input, 255);
  // 255 is the last slot of the table and the largest value the record's number can hold.
  EXPECT_NE(files.channels().find(255), nullptr);
}

// One open that must be refused. The defaults describe an open with nothing in its way: an
// existing file, the full handle table and a version that reports extended errors. A case states
// just what differs from that.
struct OpenFailure {
  std::vector<SimulatedFault> faults{};
  std::string name = "ROUTES.TXT";
  std::size_t handle_limit = kHandleTableSize;
  DosVersion version{3, 30};
  ErrorNumber error = 0;
};

class OpenFailureTest : public FileServicesTest {
 protected:
  // Tries one open on channel 1 and checks both its error and that it leaves no record and no
  // handle behind.
  void expect_refused(const OpenFailure& c, ChannelMode mode) {
    machine.set_version(c.version);
    machine.set_handle_limit(c.handle_limit);
    for (const SimulatedFault& fault : c.faults) machine.inject(fault);
    EXPECT_EQ(error_of([&] { files.open_file(std::string_view(c.name), mode, 1); }), c.error)
        << c.name;
    // A fault still waiting would mean that the open failed for some other reason, and it could
    // strike a later case.
    EXPECT_TRUE(machine.faults_delivered());
    EXPECT_TRUE(files.channels().empty());
    // Covers failures after the system gave a handle, where open_file has to close it before
    // passing the error on.
    EXPECT_EQ(machine.open_handle_count(), baseline_handles);
    // The next case sets its own limit; this gives the full table back to whatever follows the
    // last one.
    machine.set_handle_limit(kHandleTableSize);
  }
};

// The skip count lets that many opens go by first. With 1 and a missing file, the first open fails
// by itself, the file is created, and the fault strikes the second open.
constexpr SimulatedFault open_fault(std::uint16_t code, std::uint16_t extended = 0, int skip = 0) {
  return {.call = SimulatedCall::open, .skip = skip, .error = code, .extended_error = extended};
}

constexpr SimulatedFault create_fault(std::uint16_t code, std::uint16_t extended = 0) {
  return {.call = SimulatedCall::create, .error = code, .extended_error = extended};
}

TEST_F(OpenFailureTest, RefusedInputOpens) {
  // Code 5 is sorted by the extended code: 32 and 33 give kPermissionDenied, 5 gives
  // kPathFileAccessError. On version 2.11 the cause is not available, so even 32 ends as
  // kPathFileAccessError. Code 12 falls to the default, which for input is kFileNotFound.
  const OpenFailure cases[] = {
      {.name = "NONE.TXT", .error = error::kFileNotFound},
      {.name = "NODIR\\X", .error = error::kPathNotFound},
      {.handle_limit = baseline_handles, .error = error::kTooManyFiles},
      {.faults = {open_fault(5, 32)}, .error = error::kPermissionDenied},
      {.faults = {open_fault(5, 33)}, .error = error::kPermissionDenied},
      {.faults = {open_fault(5, 5)}, .error = error::kPathFileAccessError},
      {.faults = {open_fault(5, 32)}, .version = {2, 11}, .error = error::kPathFileAccessError},
      {.faults = {open_fault(12)}, .error = error::kFileNotFound},
  };
  for (const OpenFailure& c : cases) expect_refused(c, ChannelMode::input);
}

TEST_F(OpenFailureTest, RefusedOutputOpens) {
  // The same code can mean different errors at different stages. A missing path gives
  // kPathNotFound at the first open, but code 3 at the creation or after it gives kTooManyFiles. A
  // creation refused with code 5 is kTooManyFiles with extended 82 or on version 2.11, and
  // kPathFileAccessError otherwise. Cases that reach the creation have names of their own, because
  // NEW6 to NEW9 stay on the disk and a reused name would be found by the first open.
  const OpenFailure cases[] = {
      // The first open.
      {.name = "NODIR\\X", .error = error::kPathNotFound},
      {.handle_limit = baseline_handles, .error = error::kTooManyFiles},
      {.faults = {open_fault(5, 32)}, .error = error::kPermissionDenied},
      {.faults = {open_fault(5, 5)}, .error = error::kPathFileAccessError},
      {.faults = {open_fault(5, 33)}, .version = {2, 11}, .error = error::kPathFileAccessError},
      {.faults = {open_fault(12)}, .error = error::kTooManyFiles},
      // The creation of a missing file.
      {.faults = {create_fault(5, 82)}, .name = "NEW1", .error = error::kTooManyFiles},
      {.faults = {create_fault(5, 5)},
       .name = "NEW2",
       .version = {2, 11},
       .error = error::kTooManyFiles},
      {.faults = {create_fault(5, 5)}, .name = "NEW3", .error = error::kPathFileAccessError},
      {.faults = {create_fault(2)}, .name = "NEW4", .error = error::kFileNotFound},
      {.faults = {create_fault(3)}, .name = "NEW5", .error = error::kTooManyFiles},
      // The open after the creation.
      {.faults = {open_fault(2, 0, 1)}, .name = "NEW6", .error = error::kFileNotFound},
      {.faults = {open_fault(5, 33, 1)}, .name = "NEW7", .error = error::kPermissionDenied},
      {.faults = {open_fault(5, 5, 1)}, .name = "NEW8", .error = error::kPathFileAccessError},
      {.faults = {open_fault(3, 0, 1)}, .name = "NEW9", .error = error::kTooManyFiles},
  };
  for (const OpenFailure& c : cases) expect_refused(c, ChannelMode::output);
  // A file made before the open after it failed stays, empty.
  EXPECT_EQ(contents("C:\\NEW6"), "");
  // Here the creation itself was refused, so no file came into being.
  EXPECT_FALSE(machine.exists("C:\\NEW1"));
}

TEST_F(OpenFailureTest, FailuresAfterTheSystemOpenedTheFileLeaveNoHandle) {
  // With the handler installed, a critical error inside a system call comes out as a run-time
  // error, here kDiskNotReady.
  install_critical_error_handler();
  machine.add_device("C:\\LPT", device_info::kCharacterDevice);
  const CriticalError not_ready{critical_error::kNotReady};
  // The faults strike three successive steps: the open, the query for device information and the
  // switch to raw mode. The last needs the device LPT, because make_record skips that switch for
  // an ordinary file.
  const OpenFailure cases[] = {
      {.faults = {{.call = SimulatedCall::open, .critical = not_ready}},
       .error = error::kDiskNotReady},
      {.faults = {{.call = SimulatedCall::device_information, .critical = not_ready}},
       .error = error::kDiskNotReady},
      {.faults = {{.call = SimulatedCall::set_raw_mode, .error = 5}},
       .name = "LPT",
       .error = error::kDeviceIoError},
  };
  for (const OpenFailure& c : cases) expect_refused(c, ChannelMode::output);
}

TEST_F(FileServicesTest, ACharacterDeviceIsSwitchedToRawModeWithABufferOfOneByte) {
  machine.add_device("C:\\LPT", device_info::kCharacterDevice);
  files.open_file("LPT", ChannelMode::output, 2);
  const ChannelRecord* record = files.channels().find(2);
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(record->character_device);
  EXPECT_EQ(record->buffer_size, 1);
  // With the flag clear, flush_channel sends the device no zero-byte write.
  EXPECT_FALSE(record->empty_on_first_write);
  // Asked of the machine, since the record does not store the raw mode.
  EXPECT_NE(machine.device_information(record->handle).value & device_info::kRawMode, 0);
}

// --- close_files ---

TEST_F(FileServicesTest, CloseFilesClosesTheListedOpenChannelsAndSkipsTheRest) {
  files.close_files({});
  // Channel 1 is valid but not open; 0, 256 and -1 lie outside the table's range. The lookup
  // answers nullptr for all four, and they are skipped without an error.
  files.close_files({1, 0, 256, -1});
  EXPECT_EQ(machine.calls().size(), 0U);  // nothing was even asked of the system

  files.open_file(kRoutes, ChannelMode::input, 1);
  files.open_file("A", ChannelMode::output, 2);
  files.open_file("B", ChannelMode::output, 3);
  // The list is out of number order and holds 7, which is not open; the closing goes on past it to
  // channel 1.
  files.close_files({3, 7, 1});
  EXPECT_EQ(files.channels().find(1), nullptr);
  EXPECT_NE(files.channels().find(2), nullptr);
  EXPECT_EQ(files.channels().find(3), nullptr);
  files.open_file("C", ChannelMode::output, 4);
  // Channels 2 and 4 are open now, and the empty list closes both, the lowest number first.
  files.close_files({});
  EXPECT_TRUE(files.channels().empty());
  EXPECT_EQ(machine.open_handle_count(), baseline_handles);
}

TEST_F(FileServicesTest, ClosingAnOutputChannelWritesItOutMovesToTheEndAndAddsNothing) {
  files.open_file("OUT", ChannelMode::output, 2);
  // The 12 characters and the line end make 14 bytes, far below the buffer's 512, so they wait
  // there until the close.
  files.write_line(2, "192.0.2.0/24");
  files.close_files({2});
  EXPECT_EQ(contents("C:\\OUT"), "192.0.2.0/24\r\n");
  std::vector<SimulatedCall> on_file;
  for (const LoggedCall& call : machine.calls()) {
    // The query for device information is left out, as it plays no part in the order of writing
    // and closing checked here.
    if (call.path == "C:\\OUT" && call.call != SimulatedCall::device_information) {
      on_file.push_back(call.call);
    }
  }
  // Missing: open fails, create, close, open; then the cut, the line, the end, the close.
  const std::vector<SimulatedCall> expected = {
      SimulatedCall::open,  SimulatedCall::create, SimulatedCall::close,    SimulatedCall::open,
      SimulatedCall::write, SimulatedCall::write,  SimulatedCall::seek_end, SimulatedCall::close};
  EXPECT_EQ(on_file, expected);
}

// The record must be gone before the error is raised because the stop sequence calls its closing
// step again after a failure; a channel still in the table would be tried again.
TEST_F(FileServicesTest, AChannelWhoseClosingFailsIsGoneBeforeTheError) {
  install_critical_error_handler();
  struct Case {
    SimulatedFault fault;
    ChannelMode mode;
    ErrorNumber error;
  };
  const CriticalError protect{critical_error::kWriteProtected};
  // Skipping one write lets the zero-byte cut pass, so the fault hits the write of the line. A
  // failed seek gives kBadRecordNumber whatever its code, while a failed write or close goes
  // through access_refusal_error, where extended 32 or 33 gives kPermissionDenied.
  const Case cases[] = {
      {{.call = SimulatedCall::write, .skip = 1, .error = 5, .extended_error = 32},
       ChannelMode::output,
       error::kPermissionDenied},
      {{.call = SimulatedCall::write, .skip = 1, .error = 5},
       ChannelMode::output,
       error::kPathFileAccessError},
      {{.call = SimulatedCall::seek_end, .error = 6}, ChannelMode::output, error::kBadRecordNumber},
      {{.call = SimulatedCall::close, .error = 6, .extended_error = 33},
       ChannelMode::output,
       error::kPermissionDenied},
      {{.call = SimulatedCall::close, .error = 6}, ChannelMode::input, error::kPathFileAccessError},
      {{.call = SimulatedCall::write, .skip = 1, .critical = protect},
       ChannelMode::output,
       error::kDiskNotReady},
      {{.call = SimulatedCall::seek_end, .critical = protect},
       ChannelMode::output,
       error::kDiskNotReady},
  };
  for (const Case& c : cases) {
    // Counted afresh for each case, because a refused close leaves its handle open and the count
    // then stays higher for the cases after it.
    const std::size_t handles_before = machine.open_handle_count();
    files.open_file(kRoutes, c.mode, 2);
    // Without a waiting line there would be no second write, and a write fault that skips the
    // first would not strike.
    if (c.mode == ChannelMode::output) files.write_line(2, "x");
    machine.inject(c.fault);
    EXPECT_EQ(error_of([&] { files.close_files({}); }), c.error);
    EXPECT_TRUE(files.channels().empty());
    // A refused close leaves the system's handle as it was; every other failure closes it.
    if (c.fault.call != SimulatedCall::close) {
      EXPECT_EQ(machine.open_handle_count(), handles_before);
    }
    files.close_files({});  // the stop closes what is left: nothing
  }
}

// The critical error leaves the close call as an exception instead of a returned result. The table
// is empty all the same, because close_channel removes the record before it makes that call.
TEST_F(FileServicesTest, ACriticalErrorWhileTheHandleIsClosedLeavesNoChannel) {
  install_critical_error_handler();
  files.open_file(kRoutes, ChannelMode::input, 1);
  machine.inject(
      {.call = SimulatedCall::close, .critical = CriticalError{critical_error::kNotReady}});
  EXPECT_EQ(error_of([&] { files.close_files({1}); }), error::kDiskNotReady);
  EXPECT_TRUE(files.channels().empty());
}

}  // namespace
}  // namespace routecut

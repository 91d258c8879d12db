// The rules every system behind the seam keeps: the simulated machine, the
// POSIX host and the Windows host each run these tests on a machine of their
// own, through INSTANTIATE_TYPED_TEST_SUITE_P(Name, DosContract, TheirMachine).
//
// A machine is a class, made fresh for each test, with a drive folder of its
// own that holds nothing yet:
//   Dos& dos();                        the system under test
//   std::string path(name);            the full path of a name in the folder ("SUB\\A.TXT")
//   void plant(name, bytes);           puts a file there, beside the system
//   void make_folder(name);            puts a folder there
//   std::optional<std::string> contents(name);  a file's bytes as they are on the
//                                      machine, nothing when there is no file
//   std::map<std::string, std::string> tree();  everything in the folder, to
//                                      compare before and after
//   std::uint8_t drive();              the drive number of the folder
//   std::uint8_t missing_drive();      a drive number that names no drive
//   std::string path_on_other_drive(name);  a full path on a drive other than the folder's
//   std::optional<DosHandle> open_device();  a handle on a character device that
//                                      takes every byte (the null device)
// and, where the machine can make the fault, each true when it did:
//   bool hold(name);                   a file of that name that another program
//                                      holds, so that it cannot be opened for writing
//   bool make_small_disk(name);        a folder on a disk with room for less than 64 KiB
//   bool make_protected_disk(name, file, bytes);  a folder on a write-protected
//                                      disk that holds one file; what would
//                                      change the disk meets a critical error
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace routecut {

std::span<const std::uint8_t> text_bytes(std::string_view text);
// Everything a handle delivers from here to the end, read in blocks of `block` bytes.
std::string read_text_to_end(Dos& dos, DosHandle handle, std::size_t block);
// The bytes one read of `size` delivers.
std::string read_text(Dos& dos, DosHandle handle, std::size_t size);

// A call that fails, with the error code it fails with; the extended error
// is then the same code.
struct DosRefusal {
  const char* what;
  std::function<DosResult()> call;
  std::uint16_t error;
};
// Runs each call and checks its error code and the extended error after it.
void expect_refusals(Dos& dos, const std::vector<DosRefusal>& refusals);

template <typename Machine>
class DosContract : public ::testing::Test {
 protected:
  Machine machine;
};

TYPED_TEST_SUITE_P(DosContract);

TYPED_TEST_P(DosContract, CreateGivesAnEmptyFileAndEmptiesOneThatIsThere) {
  auto& machine = this->machine;
  Dos& dos = machine.dos();
  machine.plant("OLD.TXT", "the old contents");
  for (const char* name : {"NEW.TXT", "OLD.TXT"}) {
    const DosResult created = dos.create(machine.path(name));
    ASSERT_FALSE(created.failed()) << name;
    EXPECT_EQ(created.value, kFirstFileHandle) << name;
    EXPECT_EQ(machine.contents(name), "") << name;
    // The handle reads as well as writes.
    EXPECT_EQ(read_text(dos, created.value, 16), "") << name;
    EXPECT_EQ(dos.write(created.value, text_bytes("10.0.0.0/8\r\n")).value, 12) << name;
    ASSERT_FALSE(dos.close(created.value).failed()) << name;
    EXPECT_EQ(machine.contents(name), "10.0.0.0/8\r\n") << name;
  }
}

TYPED_TEST_P(DosContract, ReadDeliversTheFileInOrderAndNothingAtItsEnd) {
  auto& machine = this->machine;
  Dos& dos = machine.dos();
  machine.make_folder("NET");
  machine.plant("NET\\ROUTES.TXT", "0123456789");
  // Letters are found without regard to case; each handle has its own position.
  const DosResult first = dos.open(machine.path("net\\routes.txt"), DosAccess::read);
  const DosResult second = dos.open(machine.path("NET\\ROUTES.TXT"), DosAccess::read);
  ASSERT_FALSE(first.failed());
  ASSERT_FALSE(second.failed());
  EXPECT_EQ(read_text(dos, first.value, 4), "0123");
  EXPECT_EQ(read_text(dos, first.value, 4), "4567");
  EXPECT_EQ(read_text(dos, second.value, 3), "012");
  EXPECT_EQ(read_text(dos, first.value, 4), "89");
  for (int again = 0; again < 2; ++again) EXPECT_EQ(read_text(dos, first.value, 4), "");
  EXPECT_EQ(read_text_to_end(dos, second.value, 512), "3456789");
  // A handle takes only the direction it was opened for.
  EXPECT_EQ(dos.write(first.value, text_bytes("x")).error, dos_error::kAccessDenied);
  EXPECT_EQ(dos.extended_error(), dos_error::kAccessDenied);
  const DosResult writing = dos.open(machine.path("NET\\ROUTES.TXT"), DosAccess::write);
  ASSERT_FALSE(writing.failed());
  std::uint8_t byte = 0;
  EXPECT_EQ(dos.read(writing.value, {&byte, 1}).error, dos_error::kAccessDenied);
  EXPECT_EQ(dos.extended_error(), dos_error::kAccessDenied);
  for (const DosHandle handle : {first.value, second.value, writing.value}) {
    EXPECT_FALSE(dos.close(handle).failed());
  }
  EXPECT_EQ(machine.contents("NET\\ROUTES.TXT"), "0123456789");
}

// Opening for writing keeps the contents; a write of nothing cuts the file
// where the handle stands, and the move to the end appends.
TYPED_TEST_P(DosContract, AnEmptyWriteCutsTheFileWhereItStandsAndSeekEndAppends) {
  auto& machine = this->machine;
  Dos& dos = machine.dos();
  machine.plant("T.TXT", "0123456789");
  DosResult opened = dos.open(machine.path("T.TXT"), DosAccess::write);
  ASSERT_FALSE(opened.failed());
  EXPECT_EQ(dos.write(opened.value, text_bytes("ab")).value, 2);
  ASSERT_FALSE(dos.close(opened.value).failed());
  EXPECT_EQ(machine.contents("T.TXT"), "ab23456789");

  opened = dos.open(machine.path("T.TXT"), DosAccess::write);
  ASSERT_FALSE(opened.failed());
  EXPECT_EQ(dos.write(opened.value, text_bytes("AB")).value, 2);
  const DosResult cut = dos.write(opened.value, {});
  EXPECT_FALSE(cut.failed());
  EXPECT_EQ(cut.value, 0);
  ASSERT_FALSE(dos.close(opened.value).failed());
  EXPECT_EQ(machine.contents("T.TXT"), "AB");

  opened = dos.open(machine.path("T.TXT"), DosAccess::write);
  ASSERT_FALSE(opened.failed());
  const DosResult end = dos.seek_end(opened.value);
  EXPECT_FALSE(end.failed());
  EXPECT_EQ(end.value, 2);
  EXPECT_EQ(dos.write(opened.value, text_bytes("!")).value, 1);
  // At the end of the file an empty write cuts nothing.
  EXPECT_FALSE(dos.write(opened.value, {}).failed());
  ASSERT_FALSE(dos.close(opened.value).failed());
  EXPECT_EQ(machine.contents("T.TXT"), "AB!");
}

TYPED_TEST_P(DosContract, SeekEndGivesTheLowWordOfTheFilesLength) {
  auto& machine = this->machine;
  Dos& dos = machine.dos();
  machine.plant("BIG.TXT", std::string(0x10000 + 7, 'x'));
  const DosResult opened = dos.open(machine.path("BIG.TXT"), DosAccess::read);
  ASSERT_FALSE(opened.failed());
  const DosResult end = dos.seek_end(opened.value);
  EXPECT_FALSE(end.failed());
  EXPECT_EQ(end.value, 7);
  EXPECT_EQ(read_text(dos, opened.value, 16), "");
  EXPECT_FALSE(dos.close(opened.value).failed());
}

TYPED_TEST_P(DosContract, OpenAndCreateRefuseWhatIsMissingOrAFolder) {
  auto& machine = this->machine;
  Dos& dos = machine.dos();
  machine.plant("A.TXT", "a");
  machine.make_folder("NET");
  const std::string on_missing_drive =
      std::string{static_cast<char>('A' + machine.missing_drive()), ':', '\\'} + "A.TXT";
  const auto before = machine.tree();
  expect_refusals(
      dos,
      {
          {"open a missing file",
           [&] { return dos.open(machine.path("NONE.TXT"), DosAccess::read); },
           dos_error::kFileNotFound},
          {"open a missing file for writing",
           [&] { return dos.open(machine.path("NONE.TXT"), DosAccess::write); },
           dos_error::kFileNotFound},
          {"open in a missing folder",
           [&] { return dos.open(machine.path("NONE\\A.TXT"), DosAccess::read); },
           dos_error::kPathNotFound},
          {"open on a missing drive", [&] { return dos.open(on_missing_drive, DosAccess::read); },
           dos_error::kPathNotFound},
          {"open a folder", [&] { return dos.open(machine.path("NET"), DosAccess::read); },
           dos_error::kAccessDenied},
          {"create in a missing folder", [&] { return dos.create(machine.path("NONE\\A.TXT")); },
           dos_error::kPathNotFound},
          {"create over a folder", [&] { return dos.create(machine.path("NET")); },
           dos_error::kAccessDenied},
      });
  EXPECT_EQ(machine.tree(), before);
  // Nothing was left half open: the first file handle is still free.
  EXPECT_EQ(dos.open(machine.path("A.TXT"), DosAccess::read).value, kFirstFileHandle);
}

// Whatever stands at the new name, the file's own name included, stays as it was.
TYPED_TEST_P(DosContract, RenameNeverReplaces) {
  auto& machine = this->machine;
  Dos& dos = machine.dos();
  machine.plant("ROUTES.TXT", "table");
  machine.plant("ROUTES.TX_", "backup");
  machine.plant("other.txt", "other");
  machine.make_folder("NET");
  const std::string elsewhere = machine.path_on_other_drive("NEW.TXT");
  const auto rename = [&](const char* from, const std::string& to) {
    return [&dos, &machine, from, to] { return dos.rename(machine.path(from), to); };
  };
  const auto before = machine.tree();
  expect_refusals(
      dos,
      {
          {"onto a file", rename("ROUTES.TXT", machine.path("ROUTES.TX_")),
           dos_error::kAccessDenied},
          {"onto a file in another case", rename("ROUTES.TXT", machine.path("routes.tx_")),
           dos_error::kAccessDenied},
          {"onto a file named in another case", rename("ROUTES.TXT", machine.path("OTHER.TXT")),
           dos_error::kAccessDenied},
          {"onto itself", rename("ROUTES.TXT", machine.path("ROUTES.TXT")),
           dos_error::kAccessDenied},
          {"onto itself in another case", rename("ROUTES.TXT", machine.path("routes.txt")),
           dos_error::kAccessDenied},
          {"onto a folder", rename("ROUTES.TXT", machine.path("NET")), dos_error::kAccessDenied},
          {"a missing file", rename("MISSING.TXT", machine.path("NEW.TXT")),
           dos_error::kFileNotFound},
          {"a folder", rename("NET", machine.path("NEW")), dos_error::kFileNotFound},
          {"from a missing folder", rename("NONE\\ROUTES.TXT", machine.path("NEW.TXT")),
           dos_error::kPathNotFound},
          {"into a missing folder", rename("ROUTES.TXT", machine.path("NONE\\NEW.TXT")),
           dos_error::kPathNotFound},
          {"to another drive", rename("ROUTES.TXT", elsewhere), dos_error::kNotSameDevice},
      });
  EXPECT_EQ(machine.tree(), before);
}

TYPED_TEST_P(DosContract, RenameMovesTheFileWithItsContents) {
  auto& machine = this->machine;
  Dos& dos = machine.dos();
  machine.plant("ROUTES.TXT", "table");
  machine.make_folder("NET");
  ASSERT_FALSE(dos.rename(machine.path("routes.txt"), machine.path("ROUTES.TX_")).failed());
  ASSERT_FALSE(dos.rename(machine.path("ROUTES.TX_"), machine.path("NET\\ROUTES.TX_")).failed());
  EXPECT_EQ(machine.contents("ROUTES.TXT"), std::nullopt);
  EXPECT_EQ(machine.contents("ROUTES.TX_"), std::nullopt);
  EXPECT_EQ(machine.contents("NET\\ROUTES.TX_"), "table");
  // The old name is free again.
  const DosResult created = dos.create(machine.path("ROUTES.TXT"));
  ASSERT_FALSE(created.failed());
  EXPECT_FALSE(dos.close(created.value).failed());
  EXPECT_EQ(machine.contents("NET\\ROUTES.TX_"), "table");
}

// Files get handles from 5 up, the lowest free one first, in a table of 20.
TYPED_TEST_P(DosContract, HandlesGoLowestFreeFirstFromFiveToTheEndOfTheTable) {
  auto& machine = this->machine;
  Dos& dos = machine.dos();
  machine.plant("A.TXT", "a");
  for (std::size_t expected = kFirstFileHandle; expected < kHandleTableSize; ++expected) {
    const DosResult opened = dos.open(machine.path("A.TXT"), DosAccess::read);
    ASSERT_FALSE(opened.failed()) << expected;
    EXPECT_EQ(opened.value, expected);
  }
  const auto before = machine.tree();
  expect_refusals(dos,
                  {
                      {"open", [&] { return dos.open(machine.path("A.TXT"), DosAccess::read); },
                       dos_error::kTooManyOpenFiles},
                      {"create", [&] { return dos.create(machine.path("NEW.TXT")); },
                       dos_error::kTooManyOpenFiles},
                  });
  EXPECT_EQ(machine.tree(), before);
  EXPECT_FALSE(dos.close(7).failed());
  EXPECT_FALSE(dos.close(9).failed());
  EXPECT_EQ(dos.create(machine.path("NEW.TXT")).value, 7);
  EXPECT_EQ(dos.open(machine.path("A.TXT"), DosAccess::read).value, 9);
}

// A handle never given out, and one closed, is refused by every call on a handle.
TYPED_TEST_P(DosContract, EveryCallOnAHandleRefusesOneThatIsNotOpen) {
  auto& machine = this->machine;
  Dos& dos = machine.dos();
  const DosResult created = dos.create(machine.path("A.TXT"));
  ASSERT_FALSE(created.failed());
  ASSERT_FALSE(dos.close(created.value).failed());
  ASSERT_FALSE(dos.close(kStandardOutput).failed());
  std::uint8_t byte = 0;
  for (const DosHandle handle :
       {created.value, kStandardOutput, static_cast<DosHandle>(kHandleTableSize - 1),
        static_cast<DosHandle>(kHandleTableSize), DosHandle{0xFFFF}}) {
    expect_refusals(
        dos,
        {
            {"read",
             [&] {
               return dos.read(handle, {&byte, 1});
             },
             dos_error::kInvalidHandle},
            {"write",
             [&] {
               return dos.write(handle, {&byte, 1});
             },
             dos_error::kInvalidHandle},
            {"cut", [&] { return dos.write(handle, {}); }, dos_error::kInvalidHandle},
            {"seek to the end", [&] { return dos.seek_end(handle); }, dos_error::kInvalidHandle},
            {"device information", [&] { return dos.device_information(handle); },
             dos_error::kInvalidHandle},
            {"raw mode", [&] { return dos.set_raw_mode(handle); }, dos_error::kInvalidHandle},
            {"close", [&] { return dos.close(handle); }, dos_error::kInvalidHandle},
        });
  }
  EXPECT_EQ(machine.contents("A.TXT"), "");
}

// A file's word is its drive number, with the device bit clear; a device's
// has the device bit, and takes the raw mode, which a file refuses.
TYPED_TEST_P(DosContract, DeviceInformationTellsFilesFromDevices) {
  auto& machine = this->machine;
  Dos& dos = machine.dos();
  const DosResult file = dos.create(machine.path("F.TXT"));
  ASSERT_FALSE(file.failed());
  EXPECT_EQ(dos.device_information(file.value).value, machine.drive());
  EXPECT_EQ(dos.set_raw_mode(file.value).error, dos_error::kAccessDenied);
  EXPECT_EQ(dos.extended_error(), dos_error::kAccessDenied);
  EXPECT_EQ(dos.device_information(file.value).value, machine.drive());

  const std::optional<DosHandle> device = machine.open_device();
  ASSERT_TRUE(device.has_value());
  const DosResult word = dos.device_information(*device);
  ASSERT_FALSE(word.failed());
  EXPECT_NE(word.value & device_info::kCharacterDevice, 0);
  EXPECT_EQ(word.value & (device_info::kConsoleInput | device_info::kConsoleOutput), 0);
  EXPECT_EQ(word.value & device_info::kRawMode, 0);
  EXPECT_FALSE(dos.set_raw_mode(*device).failed());
  EXPECT_EQ(dos.device_information(*device).value, word.value | device_info::kRawMode);
  // A device takes what it is given and has no end to move to.
  EXPECT_EQ(dos.write(*device, text_bytes("gone")).value, 4);
  EXPECT_FALSE(dos.write(*device, {}).failed());
  EXPECT_FALSE(dos.seek_end(*device).failed());
  EXPECT_FALSE(dos.close(*device).failed());
}

TYPED_TEST_P(DosContract, TheFoldersDriveIsThereAndAMissingOneIsInvalid) {
  auto& machine = this->machine;
  Dos& dos = machine.dos();
  std::string directory;
  EXPECT_FALSE(dos.current_directory(machine.drive(), directory).failed());
  EXPECT_TRUE(dos.drive_free_space(machine.drive()).has_value());
  const std::uint8_t missing = machine.missing_drive();
  EXPECT_FALSE(dos.drive_free_space(missing).has_value());
  directory = "unchanged";
  EXPECT_EQ(dos.current_directory(missing, directory).error, dos_error::kInvalidDrive);
  EXPECT_EQ(dos.extended_error(), dos_error::kInvalidDrive);
  EXPECT_EQ(directory, "unchanged");
}

// Another program's hold on a file is a sharing violation, told by the extended error.
TYPED_TEST_P(DosContract, AFileAnotherProgramHoldsIsASharingViolation) {
  auto& machine = this->machine;
  Dos& dos = machine.dos();
  if (!machine.hold("HELD.EXE")) GTEST_SKIP() << "this machine cannot hold a file";
  const auto before = machine.tree();
  const DosResult opened = dos.open(machine.path("HELD.EXE"), DosAccess::write);
  EXPECT_EQ(opened.error, dos_error::kAccessDenied);
  EXPECT_EQ(dos.extended_error(), dos_error::kSharingViolation);
  EXPECT_EQ(machine.tree(), before);
}

// A full disk cuts a write short, without an error; the next write takes nothing.
TYPED_TEST_P(DosContract, AFullDiskCutsAWriteShortWithoutAnError) {
  auto& machine = this->machine;
  Dos& dos = machine.dos();
  if (!machine.make_small_disk("FULL")) GTEST_SKIP() << "this machine cannot make a small disk";
  const DosResult created = dos.create(machine.path("FULL\\BIG.TXT"));
  ASSERT_FALSE(created.failed());
  const std::vector<std::uint8_t> bytes(65535, 'x');
  const DosResult first = dos.write(created.value, bytes);
  EXPECT_FALSE(first.failed());
  EXPECT_GT(first.value, 0);
  EXPECT_LT(first.value, bytes.size());
  const DosResult second = dos.write(created.value, std::span(bytes).first(512));
  EXPECT_FALSE(second.failed());
  EXPECT_EQ(second.value, 0);
  EXPECT_FALSE(dos.close(created.value).failed());
  EXPECT_EQ(machine.contents("FULL\\BIG.TXT"), std::string(first.value, 'x'));
}

// A write-protected disk is a critical error for the installed handler, which
// abandons the call: nothing changes, and no handle is left half open.
TYPED_TEST_P(DosContract, AWriteProtectedDiskIsACriticalErrorThatAbandonsTheCall) {
  auto& machine = this->machine;
  Dos& dos = machine.dos();
  if (!machine.make_protected_disk("DISK", "X.TXT", "x")) {
    GTEST_SKIP() << "this machine cannot protect a disk";
  }
  struct Abandoned {};
  std::vector<CriticalError> seen;
  dos.exchange_critical_error_handler([&](const CriticalError& error) {
    seen.push_back(error);
    throw Abandoned{};
  });
  const std::function<DosResult()> calls[] = {
      [&] { return dos.create(machine.path("DISK\\NEW.TXT")); },
      [&] { return dos.open(machine.path("DISK\\X.TXT"), DosAccess::write); },
      [&] { return dos.rename(machine.path("DISK\\X.TXT"), machine.path("DISK\\Y.TXT")); },
  };
  const auto before = machine.tree();
  for (const auto& call : calls) EXPECT_THROW(call(), Abandoned);
  ASSERT_EQ(seen.size(), std::size(calls));
  for (const CriticalError& error : seen) {
    EXPECT_EQ(error.code, critical_error::kWriteProtected);
    EXPECT_TRUE(error.on_disk_drive);
    EXPECT_FALSE(error.character_device);
  }
  EXPECT_EQ(machine.tree(), before);
  EXPECT_EQ(dos.open(machine.path("DISK\\X.TXT"), DosAccess::read).value, kFirstFileHandle);
}

REGISTER_TYPED_TEST_SUITE_P(
    DosContract, CreateGivesAnEmptyFileAndEmptiesOneThatIsThere,
    ReadDeliversTheFileInOrderAndNothingAtItsEnd,
    AnEmptyWriteCutsTheFileWhereItStandsAndSeekEndAppends, SeekEndGivesTheLowWordOfTheFilesLength,
    OpenAndCreateRefuseWhatIsMissingOrAFolder, RenameNeverReplaces,
    RenameMovesTheFileWithItsContents, HandlesGoLowestFreeFirstFromFiveToTheEndOfTheTable,
    EveryCallOnAHandleRefusesOneThatIsNotOpen, DeviceInformationTellsFilesFromDevices,
    TheFoldersDriveIsThereAndAMissingOneIsInvalid, AFileAnotherProgramHoldsIsASharingViolation,
    AFullDiskCutsAWriteShortWithoutAnError, AWriteProtectedDiskIsACriticalErrorThatAbandonsTheCall);

}  // namespace routecut

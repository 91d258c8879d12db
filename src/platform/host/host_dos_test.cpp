#include "platform/host/host_dos.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "errors/run_time_error.h"
#include "platform/host/host_errors.h"
#include "platform/host/host_paths.h"
#include "platform/host/host_temporary_folder.h"
#include "platform/host/host_test_pipe.h"
#include "platform/host/host_test_terminal.h"
#include "platform/host/host_test_tmpfs.h"

namespace routecut {
namespace {

class HostDosTest : public ::testing::Test {
 protected:
  std::string read_all(DosHandle handle) {
    std::string text;
    std::uint8_t block[512];
    for (;;) {
      const DosResult r = dos.read(handle, block);
      EXPECT_FALSE(r.failed());
      if (r.failed() || r.value == 0) {
        return text;
      }
      text.append(reinterpret_cast<const char*>(block), r.value);
    }
  }

  HostTemporaryFolder folder;
  HostDos dos{folder.path()};
};

TEST_F(HostDosTest, CreatesUpperCaseNamesAndReadsBackWhatWasWritten) {
  folder.make_folder("net");
  const DosResult created = dos.create("C:\\NET\\Routes.txt");
  ASSERT_FALSE(created.failed());
  EXPECT_EQ(created.value, kFirstFileHandle);
  EXPECT_EQ(folder.entries("net"), std::vector<std::string>{"ROUTES.TXT"});
  EXPECT_EQ(dos.write(created.value, bytes_of("hello")).value, 5);
  EXPECT_FALSE(dos.close(created.value).failed());

  const DosResult opened = dos.open("C:\\NET\\ROUTES.TXT", DosAccess::read);
  ASSERT_FALSE(opened.failed());
  EXPECT_EQ(read_all(opened.value), "hello");
  EXPECT_FALSE(dos.close(opened.value).failed());
}

// A file spelled otherwise than the upper-case name is the user's: it is read
// as that name, but never written or emptied; the upper-case file is made
// beside it, and from then on found first.
TEST_F(HostDosTest, CreateMakesTheUpperCaseNameBesideACaseVariantAndEmptiesOnlyItself) {
  folder.write_file("routes.txt", "the user's own");
  DosResult opened = dos.open("C:\\ROUTES.TXT", DosAccess::read);
  ASSERT_FALSE(opened.failed());
  EXPECT_EQ(read_all(opened.value), "the user's own");
  EXPECT_FALSE(dos.close(opened.value).failed());
  EXPECT_EQ(dos.open("C:\\ROUTES.TXT", DosAccess::write).error, dos_error::kFileNotFound);

  for (const char* contents : {"first", "second"}) {
    const DosResult created = dos.create("C:\\ROUTES.TXT");
    ASSERT_FALSE(created.failed());
    EXPECT_EQ(dos.write(created.value, bytes_of(contents)).value, std::strlen(contents));
    EXPECT_FALSE(dos.close(created.value).failed());
  }
  EXPECT_EQ(folder.entries(), (std::vector<std::string>{"ROUTES.TXT", "routes.txt"}));
  EXPECT_EQ(folder.read_file("ROUTES.TXT"), "second");
  EXPECT_EQ(folder.read_file("routes.txt"), "the user's own");

  opened = dos.open("C:\\routes.txt", DosAccess::write);
  ASSERT_FALSE(opened.failed());
  EXPECT_EQ(dos.write(opened.value, bytes_of("3")).value, 1);
  EXPECT_FALSE(dos.close(opened.value).failed());
  EXPECT_EQ(folder.read_file("ROUTES.TXT"), "3econd");
  EXPECT_EQ(folder.read_file("routes.txt"), "the user's own");
}

TEST_F(HostDosTest, AnEmptyWriteCutsTheFileWhereItStandsAndSeekEndAppends) {
  folder.write_file("T.TXT", "0123456789");
  DosResult opened = dos.open("C:\\T.TXT", DosAccess::write);
  ASSERT_FALSE(opened.failed());
  EXPECT_EQ(dos.write(opened.value, bytes_of("ab")).value, 2);
  const DosResult cut = dos.write(opened.value, {});
  EXPECT_FALSE(cut.failed());
  EXPECT_EQ(cut.value, 0);
  EXPECT_FALSE(dos.close(opened.value).failed());
  EXPECT_EQ(folder.read_file("T.TXT"), "ab");

  opened = dos.open("C:\\T.TXT", DosAccess::write);
  ASSERT_FALSE(opened.failed());
  const DosResult end = dos.seek_end(opened.value);
  EXPECT_FALSE(end.failed());
  EXPECT_EQ(end.value, 2);
  EXPECT_EQ(dos.write(opened.value, bytes_of("!")).value, 1);
  // At the end of the file an empty write cuts nothing.
  EXPECT_FALSE(dos.write(opened.value, {}).failed());
  EXPECT_FALSE(dos.close(opened.value).failed());
  EXPECT_EQ(folder.read_file("T.TXT"), "ab!");
}

TEST_F(HostDosTest, MissingFilesFoldersAndDrivesAndFoldersAsFiles) {
  folder.write_file("A.TXT", "a");
  folder.make_folder("NET");
  struct Case {
    const char* what;
    std::function<DosResult()> call;
    std::uint16_t error;
  };
  const Case cases[] = {
      {"open a missing file", [&] { return dos.open("C:\\NONE.TXT", DosAccess::read); },
       dos_error::kFileNotFound},
      {"open in a missing folder", [&] { return dos.open("C:\\NONE\\A.TXT", DosAccess::read); },
       dos_error::kPathNotFound},
      {"open on another drive", [&] { return dos.open("D:\\A.TXT", DosAccess::read); },
       dos_error::kPathNotFound},
      {"open a folder", [&] { return dos.open("C:\\NET", DosAccess::read); },
       dos_error::kAccessDenied},
      {"create in a missing folder", [&] { return dos.create("C:\\NONE\\A.TXT"); },
       dos_error::kPathNotFound},
      {"create over a folder", [&] { return dos.create("C:\\NET"); }, dos_error::kAccessDenied},
      {"rename a missing file", [&] { return dos.rename("C:\\NONE.TXT", "C:\\B.TXT"); },
       dos_error::kFileNotFound},
      {"rename into a missing folder", [&] { return dos.rename("C:\\A.TXT", "C:\\NONE\\B.TXT"); },
       dos_error::kPathNotFound},
      {"rename across drives", [&] { return dos.rename("C:\\A.TXT", "D:\\B.TXT"); },
       dos_error::kNotSameDevice},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.call().error, c.error) << c.what;
    EXPECT_EQ(dos.extended_error(), c.error) << c.what;
  }
  EXPECT_EQ(folder.entries(), (std::vector<std::string>{"A.TXT", "NET"}));
}

TEST_F(HostDosTest, RenameNeverReplacesAFileNorACaseVariantNorItself) {
  folder.write_file("A.TXT", "a");
  folder.write_file("B.TXT", "b");
  folder.write_file("c.txt", "c");
  for (const char* target : {"C:\\B.TXT", "C:\\C.TXT", "C:\\A.TXT"}) {
    EXPECT_EQ(dos.rename("C:\\A.TXT", target).error, dos_error::kAccessDenied) << target;
  }
  EXPECT_EQ(folder.entries(), (std::vector<std::string>{"A.TXT", "B.TXT", "c.txt"}));
  EXPECT_EQ(folder.read_file("A.TXT") + folder.read_file("B.TXT") + folder.read_file("c.txt"),
            "abc");
}

TEST_F(HostDosTest, RenameMovesTheFileUnderItsUpperCaseName) {
  folder.write_file("routes.txt", "table");
  folder.make_folder("net");
  EXPECT_FALSE(dos.rename("C:\\ROUTES.TXT", "C:\\NET\\ROUTES.TX_").failed());
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"net"});
  EXPECT_EQ(folder.entries("net"), std::vector<std::string>{"ROUTES.TX_"});
  EXPECT_EQ(folder.read_file("net/ROUTES.TX_"), "table");
}

TEST_F(HostDosTest, HandlesGoLowestFreeFirstFromFiveToTheEndOfTheTable) {
  for (std::size_t expected = kFirstFileHandle; expected < kHandleTableSize; ++expected) {
    const DosResult created = dos.create("C:\\F" + std::to_string(expected));
    ASSERT_FALSE(created.failed());
    EXPECT_EQ(created.value, expected);
  }
  EXPECT_EQ(dos.create("C:\\ONE.MOR").error, dos_error::kTooManyOpenFiles);
  EXPECT_EQ(dos.extended_error(), dos_error::kTooManyOpenFiles);
  EXPECT_EQ(folder.entries().size(), kHandleTableSize - kFirstFileHandle);

  EXPECT_FALSE(dos.close(7).failed());
  EXPECT_EQ(dos.open("C:\\F5", DosAccess::read).value, 7);

  std::uint8_t byte = 0;
  for (const DosHandle unused : {3, 4, 20}) {
    EXPECT_EQ(dos.read(unused, {&byte, 1}).error, dos_error::kInvalidHandle) << unused;
    EXPECT_EQ(dos.write(unused, {&byte, 1}).error, dos_error::kInvalidHandle) << unused;
    EXPECT_EQ(dos.close(unused).error, dos_error::kInvalidHandle) << unused;
  }
  EXPECT_FALSE(dos.close(9).failed());
  EXPECT_EQ(dos.close(9).error, dos_error::kInvalidHandle);
  EXPECT_EQ(dos.seek_end(9).error, dos_error::kInvalidHandle);
}

// Runs in a child: opens a file when the host has no descriptor left.
[[noreturn]] void open_without_descriptors(Dos& dos) {
  // A first call through the interface while descriptors are still to be
  // had: the undefined-behaviour checker may need one to check the call.
  (void)dos.version();
  const int lowest_free = ::dup(0);
  ::close(lowest_free);
  const rlimit limit{static_cast<rlim_t>(lowest_free), static_cast<rlim_t>(lowest_free)};
  ::setrlimit(RLIMIT_NOFILE, &limit);
  const DosResult opened = dos.open("C:\\A.TXT", DosAccess::read);
  const bool refused = opened.error == dos_error::kTooManyOpenFiles &&
                       dos.extended_error() == dos_error::kTooManyOpenFiles;
  std::_Exit(refused ? 0 : 1);
}

TEST_F(HostDosTest, NoHostDescriptorLeftIsTooManyOpenFiles) {
  folder.write_file("A.TXT", "a");
  EXPECT_EXIT(open_without_descriptors(dos), ::testing::ExitedWithCode(0), "");
}

TEST_F(HostDosTest, DeviceInformationOfFilesPipesTheNullDeviceAndTheConsole) {
  const HostTestPipe pipe;
  const HostFd null_device(::open("/dev/null", O_RDWR | O_CLOEXEC));
  folder.write_file("F", "");
  const HostFd file(::open(folder.at("F").c_str(), O_RDONLY | O_CLOEXEC));
  const HostTestTerminal terminal;
  struct Case {
    const char* what;
    int fd;
    std::uint16_t word;
  };
  std::vector<Case> cases = {
      {"file", file.get(), kHostDrive},
      {"pipe", pipe.read_end.get(), kHostDrive},
      {"null device", null_device.get(), device_info::kCharacterDevice | device_info::kNullDevice},
  };
  if (terminal.available()) {
    cases.push_back(
        {"terminal", terminal.terminal.get(),
         device_info::kCharacterDevice | device_info::kConsoleInput | device_info::kConsoleOutput});
  }
  for (const Case& c : cases) {
    HostDos standard_input_on(folder.path(), {c.fd, STDOUT_FILENO, STDERR_FILENO});
    EXPECT_EQ(standard_input_on.device_information(kStandardInput).value, c.word) << c.what;
    const bool device = (c.word & device_info::kCharacterDevice) != 0;
    EXPECT_EQ(standard_input_on.set_raw_mode(kStandardInput).failed(), !device) << c.what;
    EXPECT_EQ(standard_input_on.device_information(kStandardInput).value,
              device ? c.word | device_info::kRawMode : c.word)
        << c.what;
  }
  const DosResult opened = dos.open("C:\\F", DosAccess::read);
  EXPECT_EQ(dos.device_information(opened.value).value, kHostDrive);
}

TEST_F(HostDosTest, StandardOutputKeepsItsOrderAndGoesOutBeforeInputIsRead) {
  folder.write_file("IN", "xyz");
  const HostFd input(::open(folder.at("IN").c_str(), O_RDONLY | O_CLOEXEC));
  const HostTestPipe output;
  {
    HostDos system(folder.path(), {input.get(), output.write_end.get(), STDERR_FILENO});
    EXPECT_EQ(system.write(kStandardOutput, bytes_of("ab")).value, 2);
    system.direct_console_output('c');
    EXPECT_EQ(system.write(kStandardOutput, bytes_of("d")).value, 1);
    std::uint8_t byte = 0;
    EXPECT_EQ(system.read(kStandardInput, {&byte, 1}).value, 1);
    EXPECT_EQ(byte, 'x');
    EXPECT_EQ(output.drain(), "abcd");
    // Standard input is never read ahead: the rest is left where it was.
    EXPECT_EQ(::lseek(input.get(), 0, SEEK_CUR), 1);

    system.direct_console_output('e');
    system.flush_standard_output();
    EXPECT_EQ(output.drain(), "e");
    system.direct_console_output('f');
  }
  EXPECT_EQ(output.drain(), "f");
}

TEST_F(HostDosTest, AClosedStandardOutputRefusesWritesAsAnyClosedHandleDoes) {
  const HostTestPipe output;
  HostDos system(folder.path(), {STDIN_FILENO, output.write_end.get(), STDERR_FILENO});
  EXPECT_EQ(system.write(kStandardOutput, bytes_of("ab")).value, 2);
  EXPECT_FALSE(system.close(kStandardOutput).failed());
  EXPECT_EQ(output.drain(), "ab");
  const DosResult written = system.write(kStandardOutput, bytes_of("cd"));
  EXPECT_EQ(written.error, dos_error::kInvalidHandle);
  EXPECT_EQ(system.extended_error(), dos_error::kInvalidHandle);
  system.flush_standard_output();
  EXPECT_EQ(output.drain(), "");
}

// Runs in a child, with the host's default for SIGPIPE, which ends the
// process unless the system ignores it.
[[noreturn]] void write_to_a_closed_pipe(const std::string& root) {
  ::signal(SIGPIPE, SIG_DFL);
  HostTestPipe output;
  output.read_end.close();
  HostDos system(root, {STDIN_FILENO, output.write_end.get(), STDERR_FILENO});
  const DosResult written = system.write(kStandardOutput, bytes_of("abc"));
  system.direct_console_output('d');
  system.flush_standard_output();
  std::_Exit(!written.failed() && written.value == 3 ? 0 : 1);
}

TEST_F(HostDosTest, AWriteToAClosedPipeFailsWithoutEndingTheProgram) {
  EXPECT_EXIT(write_to_a_closed_pipe(folder.path()), ::testing::ExitedWithCode(0), "");
}

TEST_F(HostDosTest, TheSystemAndItsOneDrive) {
  EXPECT_EQ(dos.version().major, 6);
  EXPECT_EQ(dos.version().minor, 22);
  EXPECT_EQ(dos.current_drive(), kHostDrive);
  std::string directory = "stale";
  EXPECT_FALSE(dos.current_directory(kHostDrive, directory).failed());
  EXPECT_EQ(directory, "");
  EXPECT_TRUE(dos.drive_free_space(kHostDrive).has_value());
  for (const std::uint8_t other : {0, 1, 3, 25}) {
    EXPECT_FALSE(dos.drive_free_space(other).has_value()) << int{other};
    EXPECT_EQ(dos.current_directory(other, directory).error, dos_error::kInvalidDrive);
  }
}

TEST_F(HostDosTest, ARunningProgramOpenedForWritingIsASharingViolation) {
  const std::string program = folder.at("SLEEP");
  std::filesystem::copy_file("/bin/sleep", program);
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  int started[2];
  ASSERT_EQ(::pipe2(started, O_CLOEXEC), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::execl(program.c_str(), "SLEEP", "1000", static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  ::close(started[1]);
  char byte = 0;
  // The end of the pipe comes when the exec closes it.
  EXPECT_EQ(::read(started[0], &byte, 1), 0);
  ::close(started[0]);
  const DosResult opened = dos.open("C:\\SLEEP", DosAccess::write);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_FALSE(WIFEXITED(status)) << "the program did not start";
  if (!opened.failed()) {
    GTEST_SKIP() << "this host lets a running program be opened for writing";
  }
  EXPECT_EQ(opened.error, dos_error::kAccessDenied);
  EXPECT_EQ(dos.extended_error(), dos_error::kSharingViolation);
}

TEST_F(HostDosTest, AReadOnlyFileSystemIsAWriteProtectedDisk) {
  HostTestTmpfs disk(folder.at("DISK"), "size=1m");
  if (!disk.mounted()) {
    GTEST_SKIP() << "mounting a tmpfs needs root";
  }
  folder.write_file("DISK/X.TXT", "x");
  if (!disk.make_read_only()) {
    GTEST_SKIP() << "the tmpfs cannot be made read-only";
  }
  const std::function<DosResult()> calls[] = {
      [&] { return dos.create("C:\\DISK\\NEW.TXT"); },
      [&] { return dos.open("C:\\DISK\\X.TXT", DosAccess::write); },
      [&] { return dos.rename("C:\\DISK\\X.TXT", "C:\\DISK\\Y.TXT"); },
  };
  for (const auto& call : calls) {
    EXPECT_EQ(call().error, dos_error::kAccessDenied) << "without a handler";
  }
  std::vector<CriticalError> seen;
  dos.exchange_critical_error_handler([&](const CriticalError& e) {
    seen.push_back(e);
    raise_error(error::kPermissionDenied);
  });
  for (const auto& call : calls) {
    EXPECT_THROW(call(), RunTimeError);
    EXPECT_EQ(dos.extended_error(), kFirstCriticalExtendedError);
  }
  ASSERT_EQ(seen.size(), std::size(calls));
  for (const CriticalError& e : seen) {
    EXPECT_EQ(e.code, critical_error::kWriteProtected);
    EXPECT_TRUE(e.on_disk_drive);
    EXPECT_FALSE(e.character_device);
  }
  EXPECT_EQ(folder.entries("DISK"), std::vector<std::string>{"X.TXT"});
  // Nothing was left half open: the first file handle is still free.
  folder.write_file("W.TXT", "");
  EXPECT_EQ(dos.open("C:\\W.TXT", DosAccess::write).value, kFirstFileHandle);
}

// The file services create the prefix list, close the creation's handle and
// open the file again for writing: under a umask that takes writing away, an
// ordinary user may still write the file made, through the descriptor that
// made it, and no other file that refuses writing.
TEST_F(HostDosTest, AFileMadeUnderAUmaskThatTakesWritingAwayIsWrittenAllTheSame) {
  constexpr uid_t kNobody = 65534;
  std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
  folder.write_file("THEIRS.TXT", "theirs");
  std::filesystem::permissions(folder.at("THEIRS.TXT"), std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::group_read |
                                                            std::filesystem::perms::others_read);
  for (const mode_t mask : {0222, 0277, 0377, 0777}) {
    SCOPED_TRACE("umask 0" + std::to_string(mask / 64) + std::to_string(mask / 8 % 8) +
                 std::to_string(mask % 8));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // An ordinary user: one for whom permissions count.
      if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) std::_Exit(10);
      ::umask(mask);
      HostDos system(folder.path());
      const DosResult created = system.create("C:\\LIST.TXT");
      if (created.failed()) std::_Exit(11);
      if (system.close(created.value).failed()) std::_Exit(12);
      const DosResult opened = system.open("C:\\LIST.TXT", DosAccess::write);
      if (opened.failed()) std::_Exit(13);
      if (system.write(opened.value, bytes_of("10.0.0.0/8\r\n")).value != 12) std::_Exit(14);
      if (system.close(opened.value).failed()) std::_Exit(15);
      if (!system.open("C:\\THEIRS.TXT", DosAccess::write).failed()) std::_Exit(16);
      std::_Exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(folder.read_file("LIST.TXT"), "10.0.0.0/8\r\n");
    struct stat made {};
    ASSERT_EQ(::stat(folder.at("LIST.TXT").c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 0777, 0666 & ~mask) << "the umask is the user's to keep";
    std::filesystem::remove(folder.at("LIST.TXT"));
  }
  EXPECT_EQ(folder.read_file("THEIRS.TXT"), "theirs");
}

TEST_F(HostDosTest, AFullDiskCutsAWriteShortWithoutAnError) {
  HostTestTmpfs disk(folder.at("FULL"), "size=32k");
  if (!disk.mounted()) {
    GTEST_SKIP() << "mounting a tmpfs needs root";
  }
  const DosResult created = dos.create("C:\\FULL\\BIG.TXT");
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
  EXPECT_EQ(std::filesystem::file_size(folder.at("FULL/BIG.TXT")), first.value);
}

}  // namespace
}  // namespace routecut

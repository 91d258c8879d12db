/*
 * Tests the host implementation of Dos against real folders, pipes, a terminal and mounted tmpfs
 * disks. HostContractMachine adapts a fresh folder to the shared contract suite, and HostDosTest
 * adds the cases that are particular to the host. The tests set the scene with host calls, act
 * through Dos with drive C: paths, and read the result back from the host. What would change the
 * whole process, such as the descriptor limit, the action for SIGPIPE or the umask, happens in a
 * child that answers with its exit code.
 */
#include "platform/host/host_dos.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos_contract_test.h"
#include "platform/host/host_errors.h"
#include "platform/host/host_paths.h"
#include "testing/host/entries.h"
#include "testing/host/pipe.h"
#include "testing/host/temporary_folder.h"
#include "testing/host/terminal.h"
#include "testing/host/tmpfs.h"

namespace routecut {
namespace {

// The host for the seam's contract: a fresh folder is drive C:, the only
// drive; the null device is standard input and output.
class HostContractMachine {
 public:
  HostContractMachine() = default;
  HostContractMachine(const HostContractMachine&) = delete;
  HostContractMachine& operator=(const HostContractMachine&) = delete;
  ~HostContractMachine() {
    // holder_ is -1 until hold forks and after a fork that failed, and kill with -1 would signal
    // every process it may reach. The child is reaped here, so its program is no longer running in
    // the folder when the members go.
    if (holder_ > 0) {
      ::kill(holder_, SIGKILL);
      ::waitpid(holder_, nullptr, 0);
    }
  }

  Dos& dos() { return dos_; }
  [[nodiscard]] static std::string path(const std::string& name) { return "C:\\" + name; }
  void plant(const std::string& name, std::string_view bytes) const {
    folder_.write_file(host_name(name), std::string(bytes));
  }
  void make_folder(const std::string& name) const { folder_.make_folder(host_name(name)); }
  [[nodiscard]] std::optional<std::string> contents(const std::string& name) const {
    // Nothing stands for an absent file, or one that is no regular file, which keeps it apart from
    // the "" of an empty file.
    if (!std::filesystem::is_regular_file(folder_.at(host_name(name)))) return std::nullopt;
    return folder_.read_file(host_name(name));
  }
  [[nodiscard]] std::map<std::string, std::string> tree() const {
    return host_tree(folder_.path());
  }
  [[nodiscard]] static std::uint8_t drive() { return kHostDrive; }
  [[nodiscard]] static std::uint8_t missing_drive() { return kHostDrive + 1; }
  [[nodiscard]] static std::string path_on_other_drive(const std::string& name) {
    return std::string{static_cast<char>(kHostDriveLetter + 1), ':', '\\'} + name;
  }
  // Files are all the host opens by name: its device is standard input.
  static std::optional<DosHandle> open_device() { return kStandardInput; }
  // A running program cannot be opened for writing.
  bool hold(const std::string& name) {
    const std::string program = folder_.at(host_name(name));
    std::filesystem::copy_file("/bin/sleep", program);
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    int started[2];
    // Both ends close on exec, so a child that starts the program lets go of the write end just
    // then, and the parent's read sees the end of the pipe.
    if (::pipe2(started, O_CLOEXEC) != 0) return false;
    holder_ = ::fork();
    if (holder_ == 0) {
      ::execl(program.c_str(), name.c_str(), "1000", static_cast<char*>(nullptr));
      // Ends a child whose exec failed without running the exit handlers it inherited from the
      // test process.
      std::_Exit(127);
    }
    ::close(started[1]);
    // The parent's own write end had to be closed first, or the read would wait for an end that
    // never comes.
    char byte = 0;
    // The end of the pipe comes when the exec closes it, or the child ends.
    const bool exec_done = holder_ > 0 && ::read(started[0], &byte, 1) == 0;
    ::close(started[0]);
    // A failed exec ends the pipe as well, so the child is asked too: with WNOHANG, 0 means that
    // it has not ended.
    return exec_done && ::waitpid(holder_, nullptr, WNOHANG) == 0;
  }
  bool make_small_disk(const std::string& name) {
    disk_.emplace(folder_.at(host_name(name)), "size=32k");
    return disk_->mounted();
  }
  bool make_protected_disk(const std::string& name, const std::string& file,
                           std::string_view bytes) {
    // The order matters: the disk has to be mounted before the file is planted on it, and the file
    // has to be there before the disk turns read-only.
    disk_.emplace(folder_.at(host_name(name)), "size=1m");
    if (!disk_->mounted()) return false;
    plant(name + "\\" + file, bytes);
    return disk_->make_read_only();
  }

 private:
  static std::string host_name(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
  }

  // The order of the members counts: dos_ is built from folder_ and null_device_, and disk_,
  // mounted inside folder_, is destroyed before it.
  HostTemporaryFolder folder_;
  HostFd null_device_{::open("/dev/null", O_RDWR | O_CLOEXEC)};
  HostDos dos_{folder_.path(), {null_device_.get(), null_device_.get(), STDERR_FILENO}};
  std::optional<HostTestTmpfs> disk_;
  pid_t holder_ = -1;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Host, DosContract, HostContractMachine);

class HostDosTest : public ::testing::Test {
 protected:
  // Collects blocks of up to 512 bytes until a read returns 0, the end of the file. A failed read
  // ends the loop as well, with the text so far, so that the test cannot spin.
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
  // For reading any spelling will do, but open compares the entry routes.txt with the upper-case
  // name before writing and answers ENOENT.
  EXPECT_EQ(dos.open("C:\\ROUTES.TXT", DosAccess::write).error, dos_error::kFileNotFound);

  // The first pass makes ROUTES.TXT beside the user's file; the second finds that exact name and
  // empties it.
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
  // The file held "second". The open took over the descriptor kept from the last create, set back
  // to 0 by take_creation, so "3" replaces the first byte only.
  EXPECT_EQ(folder.read_file("ROUTES.TXT"), "3econd");
  EXPECT_EQ(folder.read_file("routes.txt"), "the user's own");
}

TEST_F(HostDosTest, RenameMovesTheFileUnderItsUpperCaseName) {
  folder.write_file("routes.txt", "table");
  folder.make_folder("net");
  EXPECT_FALSE(dos.rename("C:\\ROUTES.TXT", "C:\\NET\\ROUTES.TX_").failed());
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"net"});
  EXPECT_EQ(folder.entries("net"), std::vector<std::string>{"ROUTES.TX_"});
  EXPECT_EQ(folder.read_file("net/ROUTES.TX_"), "table");
}

// Runs in a child: opens a file when the host has no descriptor left.
[[noreturn]] void open_without_descriptors(Dos& dos) {
  // A first call through the interface while descriptors are still to be
  // had: the undefined-behaviour checker may need one to check the call.
  (void)dos.version();
  // dup gives the lowest free number, so all below it are in use. With 0 to 6 open it gives 7, and
  // a limit of 7 allows just 0 to 6: the next open has nothing left.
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
    // Raw mode is refused for what is no character device; where it is accepted, the word read
    // next has gained the raw-mode bit and is otherwise the same.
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
    // The inner scope ends the system before the last drain, so its destructor has to send the "f"
    // that nobody flushed.
    HostDos system(folder.path(), {input.get(), output.write_end.get(), STDERR_FILENO});
    EXPECT_EQ(system.write(kStandardOutput, bytes_of("ab")).value, 2);
    system.direct_console_output('c');
    EXPECT_EQ(system.write(kStandardOutput, bytes_of("d")).value, 1);
    std::uint8_t byte = 0;
    // Reading from handle 0 goes through settle_standard_output, which flushes the output first,
    // so a prompt is out before its answer is awaited.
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
  // close has emptied the slot, so write's short path is passed over and write_to_handle finds no
  // handle; "cd" never joins the stream, which is why the flush brings nothing.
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
  // With the only read end gone, a write to the pipe raises SIGPIPE and, if that is ignored, fails
  // with EPIPE.
  output.read_end.close();
  HostDos system(root, {STDIN_FILENO, output.write_end.get(), STDERR_FILENO});
  const DosResult written = system.write(kStandardOutput, bytes_of("abc"));
  system.direct_console_output('d');
  system.flush_standard_output();
  // write reports the 3 bytes as soon as the stream has taken them, so the failure does not show
  // in its result. A SIGPIPE would end the child before this exit, and ExitedWithCode(0) would not
  // match.
  std::_Exit(!written.failed() && written.value == 3 ? 0 : 1);
}

TEST_F(HostDosTest, AWriteToAClosedPipeFailsWithoutEndingTheProgram) {
  EXPECT_EXIT(write_to_a_closed_pipe(folder.path()), ::testing::ExitedWithCode(0), "");
}

TEST_F(HostDosTest, TheSystemAndItsOneDrive) {
  EXPECT_EQ(dos.version().major, 6);
  EXPECT_EQ(dos.version().minor, 22);
  EXPECT_EQ(dos.current_drive(), kHostDrive);
  // Filled beforehand, to show that the call clears it: the root is the empty string.
  std::string directory = "stale";
  EXPECT_FALSE(dos.current_directory(kHostDrive, directory).failed());
  EXPECT_EQ(directory, "");
  EXPECT_TRUE(dos.drive_free_space(kHostDrive).has_value());
  // Drives count from A: as 0, so these are A:, B:, D: and Z:; the 2 left out is drive C:.
  for (const std::uint8_t other : {0, 1, 3, 25}) {
    EXPECT_FALSE(dos.drive_free_space(other).has_value()) << int{other};
    EXPECT_EQ(dos.current_directory(other, directory).error, dos_error::kInvalidDrive);
  }
}

// Without a handler to take it, a write-protected disk is an access denial.
TEST_F(HostDosTest, AReadOnlyFileSystemWithoutAHandlerIsAnAccessDenial) {
  HostTestTmpfs disk(folder.at("DISK"), "size=1m");
  if (!disk.mounted()) {
    GTEST_SKIP() << "mounting a tmpfs needs root";
  }
  folder.write_file("DISK/X.TXT", "x");
  if (!disk.make_read_only()) {
    GTEST_SKIP() << "the tmpfs cannot be made read-only";
  }
  // Each call would change the disk, so the host refuses it with a critical error. With no handler
  // installed, fail just returns the access denial, while extended_error keeps the finer code.
  const std::function<DosResult()> calls[] = {
      [&] { return dos.create("C:\\DISK\\NEW.TXT"); },
      [&] { return dos.open("C:\\DISK\\X.TXT", DosAccess::write); },
      [&] { return dos.rename("C:\\DISK\\X.TXT", "C:\\DISK\\Y.TXT"); },
  };
  for (const auto& call : calls) {
    EXPECT_EQ(call().error, dos_error::kAccessDenied);
    EXPECT_EQ(dos.extended_error(), kFirstCriticalExtendedError);
  }
  EXPECT_EQ(folder.entries("DISK"), std::vector<std::string>{"X.TXT"});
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
    // Each step that fails has its own exit code, 10 to 16, so the status names it. The group is
    // changed before the user, because after setuid the right to change it is gone.
    if (child == 0) {
      // An ordinary user: one for whom permissions count.
      if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) std::_Exit(10);
      ::umask(mask);
      HostDos system(folder.path());
      const DosResult created = system.create("C:\\LIST.TXT");
      if (created.failed()) std::_Exit(11);
      if (system.close(created.value).failed()) std::_Exit(12);
      // LIST.TXT is closed and its mode refuses writing, so a plain open would fail; take_creation
      // recognises the file by device and inode and hands out the descriptor that made it.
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
    // The mode is 0666 less the mask: 0444 under 0222, 0400 under 0277 and 0377, and 0 under 0777.
    EXPECT_EQ(made.st_mode & 0777, 0666 & ~mask) << "the umask is the user's to keep";
    // The next mask needs a file made anew, since creating over an existing one would leave its
    // mode as it was.
    std::filesystem::remove(folder.at("LIST.TXT"));
  }
  EXPECT_EQ(folder.read_file("THEIRS.TXT"), "theirs");
}

}  // namespace
}  // namespace routecut

// The built program where the host gives less than a local disk does: a small
// stack, a folder that may be entered and written but not listed, a FAT file
// system through FUSE (no no-replace rename, no hard links) and a full ext4
// through FUSE. Those that need root or FUSE are skipped, saying why, where
// the host does not allow them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/host/end_to_end.h"

namespace routecut::testing {
namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;

// The files a run on ROUTES.TXT leaves when it goes through.
Files reduced() {
  return {{"ROUTES.TX_", kTwoRouteTable}, {"ROUTES.TXT", kTwoRoutePrefixList}};
}

TEST(RoutecutFileSystems, ASmallStackServesAWholeRun) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' frames need more stack than the limit tried";
  ScratchFolder folder;
  folder.write("NET/ROUTES.TXT", kTwoRouteTable);
  const RunResult run =
      run_routecut(folder.path(), "NET\\ROUTES.TXT\r", {.stack_limit = 64 * 1024});
  EXPECT_EQ(run.end_signal, 0);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.standard_output, asked_for("NET\\ROUTES.TXT") + kTwoRoutePrefixList);
  EXPECT_EQ(folder.files(),
            (Files{{"NET/ROUTES.TX_", kTwoRouteTable}, {"NET/ROUTES.TXT", kTwoRoutePrefixList}}));
}

// Too few descriptors for the folders of the path: "Too many files" at the
// rename, nothing changed; for the prefix list: at its creation.
TEST(RoutecutFileSystems, TooFewOpenFilesAreTooManyFiles) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' run-time needs more descriptors to start";
  struct Case {
    rlim_t limit;
    std::string offset;
    Files after;
  };
  const Case cases[] = {
      // Standard input, output and error, the drive's folder and the two ends of
      // the pipe that ends the host's waits at a break are open before the rename.
      {6, "00A3", {{"SUB/ROUTES.TXT", kTwoRouteTable}}},
      {7, "00A3", {{"SUB/ROUTES.TXT", kTwoRouteTable}}},
      {8, "00D7", {{"SUB/ROUTES.TX_", kTwoRouteTable}}},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    folder.write("SUB/ROUTES.TXT", kTwoRouteTable);
    const RunResult run =
        run_routecut(folder.path(), "SUB\\ROUTES.TXT\r", {.open_files_limit = c.limit});
    EXPECT_EQ(run.exit_code, 255) << c.limit;
    std::string report = rename_report("Too many files");
    report.replace(report.size() - 6, 4, c.offset);
    EXPECT_EQ(run.standard_output, asked_for("SUB\\ROUTES.TXT") + report) << c.limit;
    EXPECT_EQ(folder.files(), c.after) << c.limit;
  }
}

// A folder of mode 0311 (entered and written, never listed) as an ordinary
// user: names are looked up as given, in upper and in lower case.
TEST(RoutecutFileSystems, AFolderThatCannotBeListedIsLookedUpByName) {
  if (geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "the host has no user nobody";
  const RunAs as_nobody{nobody->pw_uid, nobody->pw_gid};
  struct Case {
    const char* what;
    Files before;
    std::string reply;
    std::string output;
    Files after;
  };
  const Case cases[] = {
      {"the table in upper case",
       {{"ROUTES.TXT", kTwoRouteTable}},
       "ROUTES.TXT",
       asked_for("ROUTES.TXT") + kTwoRoutePrefixList,
       reduced()},
      {"the table in lower case",
       {{"routes.txt", kTwoRouteTable}},
       "ROUTES.TXT",
       asked_for("ROUTES.TXT") + kTwoRoutePrefixList,
       reduced()},
      {"a table of mixed case cannot be named",
       {{"Routes.Txt", kTwoRouteTable}},
       "ROUTES.TXT",
       asked_for("ROUTES.TXT") + rename_report("File not found"),
       {{"Routes.Txt", kTwoRouteTable}}},
      {"a backup there already",
       {{"ROUTES.TXT", kTwoRouteTable}, {"ROUTES.TX_", "old"}},
       "ROUTES.TXT",
       asked_for("ROUTES.TXT") + rename_report("File already exists"),
       {{"ROUTES.TXT", kTwoRouteTable}, {"ROUTES.TX_", "old"}}},
      {"in a subfolder that cannot be listed either",
       {{"NET/ROUTES.TXT", kTwoRouteTable}},
       "NET\\ROUTES.TXT",
       asked_for("NET\\ROUTES.TXT") + kTwoRoutePrefixList,
       {{"NET/ROUTES.TX_", kTwoRouteTable}, {"NET/ROUTES.TXT", kTwoRoutePrefixList}}},
  };
  for (const Case& c : cases) {
    ScratchFolder scratch;
    const fs::path drive = scratch.path() / "drive";
    for (const auto& [name, bytes] : c.before) scratch.write("drive/" + name, bytes);
    fs::create_directories(drive);
    // The scratch folder may be passed through; the drive and its folders
    // belong to the user and may not be listed.
    ASSERT_EQ(chmod(scratch.path().c_str(), 0711), 0);
    for (const auto& entry : fs::recursive_directory_iterator(drive)) {
      ASSERT_EQ(lchown(entry.path().c_str(), as_nobody.user, as_nobody.group), 0);
      if (entry.is_directory()) {
        ASSERT_EQ(chmod(entry.path().c_str(), 0311), 0);
      }
    }
    ASSERT_EQ(chown(drive.c_str(), as_nobody.user, as_nobody.group), 0);
    ASSERT_EQ(chmod(drive.c_str(), 0311), 0);
    const RunResult run = run_routecut(drive, c.reply + "\r", {.run_as = as_nobody});
    EXPECT_EQ(run.standard_output, c.output) << c.what;
    EXPECT_EQ(run.exit_code, c.after == c.before ? 255 : 0) << c.what;
    Files after;
    for (const auto& [name, bytes] : scratch.files()) after[name.substr(6)] = bytes;
    EXPECT_EQ(after, c.after) << c.what;
  }
}

// Runs a tool with its output dropped; whether it ran and ended with 0. The
// system's own folders are searched too, for the tools that make file systems.
bool run_tool(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  std::transform(arguments.begin(), arguments.end(), std::back_inserter(argv),
                 [](const std::string& argument) { return const_cast<char*>(argument.c_str()); });
  argv.push_back(nullptr);
  const std::string in_sbin = "/sbin/" + arguments.front();
  const std::string in_usr_sbin = "/usr/sbin/" + arguments.front();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execvp(argv[0], argv.data());
    execv(in_usr_sbin.c_str(), argv.data());
    execv(in_sbin.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

bool is_fuse(const fs::path& folder) {
  constexpr long kFuseMagic = 0x65735546;
  struct statfs status {};
  return statfs(folder.c_str(), &status) == 0 && status.f_type == kFuseMagic;
}

// A file system image made by `make` and mounted through FUSE by `mount`,
// both given the image and then (for `mount`) the folder.
class FuseDisk {
 public:
  FuseDisk(std::size_t bytes, const std::vector<std::string>& make,
           const std::vector<std::string>& mount) {
    if (geteuid() != 0 || access("/dev/fuse", R_OK | W_OK) != 0) {
      why_not_ = "mounting through FUSE needs root and /dev/fuse";
      return;
    }
    const std::string image = (scratch_.path() / "disk.img").string();
    fs::create_directory(folder());
    {
      const int fd = ::open(image.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      const bool sized = fd >= 0 && ftruncate(fd, static_cast<off_t>(bytes)) == 0;
      if (fd >= 0) ::close(fd);
      if (!sized) {
        why_not_ = "cannot make the image";
        return;
      }
    }
    std::vector<std::string> making = make;
    making.push_back(image);
    if (!run_tool(making)) {
      why_not_ = make.front() + " is missing or failed";
      return;
    }
    std::vector<std::string> mounting = mount;
    mounting.push_back(image);
    mounting.push_back(folder().string());
    if (!run_tool(mounting)) {
      why_not_ = mount.front() + " is missing or failed";
      return;
    }
    for (int wait = 0; wait < 100 && !is_fuse(folder()); ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    mounted_ = is_fuse(folder());
    if (!mounted_) why_not_ = mount.front() + " did not mount the image";
  }
  FuseDisk(const FuseDisk&) = delete;
  FuseDisk& operator=(const FuseDisk&) = delete;
  ~FuseDisk() {
    if (mounted_) umount2(folder().c_str(), MNT_DETACH);
  }

  [[nodiscard]] bool mounted() const { return mounted_; }
  [[nodiscard]] const std::string& why_not() const { return why_not_; }
  [[nodiscard]] fs::path folder() const { return scratch_.path() / "mount"; }
  // Every file of the disk but `except`, by name, with its bytes.
  [[nodiscard]] Files files(const std::string& except = "") const {
    Files found;
    for (const auto& [name, bytes] : scratch_.files()) {
      if (name.starts_with("mount/") && name != "mount/" + except) found[name.substr(6)] = bytes;
    }
    return found;
  }
  void write(const std::string& name, const std::string& bytes) const {
    scratch_.write("mount/" + name, bytes);
  }

 private:
  ScratchFolder scratch_;
  bool mounted_ = false;
  std::string why_not_;
};

// FAT through FUSE knows neither the no-replace rename nor hard links: the
// rename looks for the new name first and then renames plainly.
TEST(RoutecutFileSystems, FatThroughFuseRenamesAfterALook) {
  struct Case {
    const char* what;
    Files before;
    std::string output;
    Files after;
  };
  const Case cases[] = {
      {"a table",
       {{"ROUTES.TXT", kTwoRouteTable}},
       asked_for("ROUTES.TXT") + kTwoRoutePrefixList,
       reduced()},
      {"a table and its backup",
       {{"ROUTES.TXT", kTwoRouteTable}, {"ROUTES.TX_", "old"}},
       asked_for("ROUTES.TXT") + rename_report("File already exists"),
       {{"ROUTES.TXT", kTwoRouteTable}, {"ROUTES.TX_", "old"}}},
  };
  for (const Case& c : cases) {
    const FuseDisk disk(std::size_t{4} << 20, {"mkfs.fat"}, {"fusefat", "-o", "rw+"});
    if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
    for (const auto& [name, bytes] : c.before) disk.write(name, bytes);
    const RunResult run = run_routecut(disk.folder(), "ROUTES.TXT\r");
    EXPECT_EQ(run.standard_output, c.output) << c.what;
    EXPECT_EQ(disk.files(), c.after) << c.what;
  }
}

// ext4 through FUSE with a full disk refuses the link and the rename: no
// room for the new entry, never a name that exists.
TEST(RoutecutFileSystems, AFullExt4ThroughFuseHasNoRoomForTheBackup) {
  const FuseDisk disk(std::size_t{2} << 20, {"mkfs.ext4", "-q", "-b", "1024"}, {"fuse2fs"});
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  disk.write("ROUTES.TXT", kTwoRouteTable);
  {
    const int fill = ::open((disk.folder() / "FILL").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fill, 0);
    const std::string block(1024, 'x');
    while (::write(fill, block.data(), block.size()) > 0) {
    }
    ::close(fill);
  }
  const RunResult run = run_routecut(disk.folder(), "ROUTES.TXT\r");
  EXPECT_EQ(run.exit_code, 255);
  EXPECT_EQ(run.standard_output, asked_for("ROUTES.TXT") + rename_report("Too many files"));
  EXPECT_EQ(disk.files("FILL"), (Files{{"ROUTES.TXT", kTwoRouteTable}}));
}

}  // namespace
}  // namespace routecut::testing

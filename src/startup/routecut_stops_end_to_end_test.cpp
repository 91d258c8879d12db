// How the built program stops on the host: by a signal in the middle of a
// large table, on a full or read-only disk, and with its output closed early.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "startup/end_to_end_test_support.h"

namespace routecut::testing {
namespace {

const std::string kAsked =
    "The input file will be renameed to *.TX_\r\n"
    "The input file name must be in 8.3 Dos format.\r\n"
    "The bgp table file specification = ? ROUTES.TXT\r\n";

// A table of `routes` route lines and the prefix list it gives.
struct Table {
  std::string listing;
  std::string prefix_list;
};

Table make_table(int routes) {
  Table table;
  for (int i = 0; i < routes; ++i) {
    const std::string network = std::to_string(10 + i / 65536) + "." +
                                std::to_string(i / 256 % 256) + "." + std::to_string(i % 256) +
                                ".0/24";
    table.listing +=
        "*> " + network + "       192.0.2.1                0             0 64500 i\r\n";
    table.prefix_list += network + "\r\n";
  }
  return table;
}

// A signal in the middle of the loop: "*Break*" at the start of a row, exit
// code 0, and the prefix list holds every line shown before it, each whole.
void expect_break_on(int signal) {
  const Table table = make_table(300000);
  ScratchFolder folder;
  folder.write("ROUTES.TXT", table.listing);
  RunningRoutecut run(folder.path(), "ROUTES.TXT\r");
  run.read_at_least(kAsked.size() + 100000);
  run.send(signal);
  const RunResult result = run.finish();

  EXPECT_EQ(result.exit_code, 0);
  const std::string& out = result.standard_output;
  ASSERT_GE(out.size(), kAsked.size() + 9);
  EXPECT_EQ(out.substr(out.size() - 9), "\r\n*Break*");
  const std::string shown = out.substr(kAsked.size(), out.size() - kAsked.size() - 7);
  EXPECT_LT(shown.size(), table.prefix_list.size()) << "the break came after the end";
  EXPECT_EQ(table.prefix_list.substr(0, shown.size()), shown);
  // A break met between writing an item and showing it leaves that one
  // line written but not shown.
  const std::string written = folder.read("ROUTES.TXT");
  const std::size_t next_line_end = table.prefix_list.find("\r\n", shown.size());
  const std::string with_next = table.prefix_list.substr(0, next_line_end + 2);
  EXPECT_TRUE(written == shown || written == with_next) << written.size() << " " << shown.size();
  EXPECT_EQ(folder.read("ROUTES.TX_"), table.listing);
}

TEST(RoutecutStops, InterruptSignalIsABreak) {
  expect_break_on(SIGINT);
}

TEST(RoutecutStops, TerminationSignalIsABreakToo) {
  expect_break_on(SIGTERM);
}

TEST(RoutecutStops, AClosedStandardOutputDoesNotStopTheRun) {
  const Table table = make_table(50000);
  ScratchFolder folder;
  folder.write("ROUTES.TXT", table.listing);
  RunningRoutecut run(folder.path(), "ROUTES.TXT\r");
  run.read_at_least(10);
  run.close_output();
  const RunResult result = run.finish();
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(folder.read("ROUTES.TXT"), table.prefix_list);
}

// A small tmpfs of this folder's own, when the tests run as root.
class MountedFolder {
 public:
  explicit MountedFolder(const std::string& options) {
    if (geteuid() != 0) {
      why_not_ = "mounting a tmpfs needs root";
      return;
    }
    if (mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, options.c_str()) != 0) {
      why_not_ = "cannot mount a tmpfs here";
      return;
    }
    mounted_ = true;
  }
  MountedFolder(const MountedFolder&) = delete;
  MountedFolder& operator=(const MountedFolder&) = delete;
  ~MountedFolder() {
    if (mounted_) umount2(folder_.path().c_str(), MNT_DETACH);
  }

  [[nodiscard]] bool mounted() const { return mounted_; }
  [[nodiscard]] const std::string& why_not() const { return why_not_; }
  [[nodiscard]] const ScratchFolder& folder() const { return folder_; }
  bool make_read_only() {
    return mount("tmpfs", folder_.path().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  ScratchFolder folder_;
  bool mounted_ = false;
  std::string why_not_;
};

TEST(RoutecutStops, DiskFullKeepsTheLinesTheSystemTook) {
  MountedFolder disk("size=64k");
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  // The table fills most of the disk, so the prefix list cannot be whole.
  const Table table = make_table(800);
  disk.folder().write("ROUTES.TXT", table.listing);
  const RunResult result = run_routecut(disk.folder().path(), "ROUTES.TXT\r");
  EXPECT_EQ(result.exit_code, 255);
  const std::string written = disk.folder().read("ROUTES.TXT");
  EXPECT_GT(written.size(), 0U);
  EXPECT_LT(written.size(), table.prefix_list.size());
  EXPECT_EQ(table.prefix_list.substr(0, written.size()), written);
  // The block cut short was written when the line that overfilled the buffer
  // came: the run stops in that line's write, with the lines before it shown.
  const std::size_t block_end = (written.size() / 512 + 1) * 512;
  const std::size_t shown = table.prefix_list.rfind("\r\n", block_end - 2) + 2;
  EXPECT_EQ(result.standard_output,
            kAsked + table.prefix_list.substr(0, shown) +
                "\r\nDisk full in line No line number in module ROUTECUT at address 1A2F:0135\r\n");
  EXPECT_EQ(disk.folder().read("ROUTES.TX_"), table.listing);
}

TEST(RoutecutStops, AReadOnlyDiskIsPermissionDenied) {
  MountedFolder disk("size=1m");
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  disk.folder().write("ROUTES.TXT", "*> 10.0.0.0/8\r\n");
  ASSERT_TRUE(disk.make_read_only());
  const RunResult result = run_routecut(disk.folder().path(), "ROUTES.TXT\r");
  EXPECT_EQ(result.exit_code, 255);
  EXPECT_EQ(result.standard_output,
            kAsked +
                "\r\nPermission denied in line No line number in module ROUTECUT at address "
                "1A2F:00A3\r\n");
  EXPECT_EQ(disk.folder().files(),
            (std::map<std::string, std::string>{{"ROUTES.TXT", "*> 10.0.0.0/8\r\n"}}));
}

}  // namespace
}  // namespace routecut::testing

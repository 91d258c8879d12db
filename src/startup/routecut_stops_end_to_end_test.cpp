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

// A run on `disk` that fills it: exit code 255, the "Disk full" report after
// the lines shown before it, the prefix list a byte prefix of the whole one,
// and the backup whole. Gives the bytes of the prefix list.
std::string expect_disk_full(const MountedFolder& disk, const Table& table) {
  disk.folder().write("ROUTES.TXT", table.listing);
  const RunResult result = run_routecut(disk.folder().path(), "ROUTES.TXT\r");
  EXPECT_EQ(result.exit_code, 255);
  std::string written = disk.folder().read("ROUTES.TXT");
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
  return written;
}

TEST(RoutecutStops, DiskFullKeepsTheLinesTheSystemTook) {
  MountedFolder disk("size=64k");
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  // The table fills most of the disk, so the prefix list cannot be whole.
  EXPECT_GT(expect_disk_full(disk, make_table(800)).size(), 0U);
}

// Disks that the table leaves with a given number of pages free: none, so
// that not one block of the prefix list goes out, one, and several.
class RoutecutOnAFullDisk : public ::testing::TestWithParam<std::size_t> {};

TEST_P(RoutecutOnAFullDisk, StopsWithDiskFullWhereverTheDiskEnds) {
  const std::size_t free_pages = GetParam();
  // Each route gives at least 13 bytes: 400 of them fill a page.
  const Table table = make_table(static_cast<int>(free_pages * 400 + 300));
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t table_pages = (table.listing.size() + page - 1) / page;
  MountedFolder disk("size=" + std::to_string((table_pages + free_pages) * page));
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  // Every page the table left is filled before the run gives up.
  EXPECT_EQ(expect_disk_full(disk, table).size(), free_pages * page);
}

INSTANTIATE_TEST_SUITE_P(PagesFree, RoutecutOnAFullDisk, ::testing::Values(0, 1, 3, 10),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           return std::to_string(info.param) + "PagesFree";
                         });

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

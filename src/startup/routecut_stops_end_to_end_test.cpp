// How the built program stops on the host: by a signal in the middle of a
// large table, on a full or read-only disk, and with its output closed early.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testing/host/end_to_end.h"

namespace routecut::testing {
namespace {

const std::string kAsked =
    "The input file will be renameed to *.TX_\r\n"
    "The input file name must be in 8.3 Dos format.\r\n"
    "The bgp table file specification = ? ROUTES.TXT\r\n";

// The end of a long output, for a failure's message.
std::string tail(const std::string& text) {
  return text.substr(text.size() - std::min<std::size_t>(text.size(), 100));
}

// A signal in the middle of the loop: "*Break*" at the start of a row, exit
// code 0, and the prefix list holds every line shown before it, each whole.
// A run of a large table that is sent a signal in the middle of its loop.
struct SignalledRun {
  explicit SignalledRun(int signal) : run(with_table(folder, table), "ROUTES.TXT\r") {
    run.read_at_least(kAsked.size() + 100000);
    run.send(signal);
  }
  static const std::filesystem::path& with_table(const ScratchFolder& folder, const Table& table) {
    folder.write("ROUTES.TXT", table.listing);
    return folder.path();
  }

  const Table table = make_table(300000);
  ScratchFolder folder;
  RunningRoutecut run;
};

void expect_break_on(int signal) {
  SignalledRun signalled(signal);
  const Table& table = signalled.table;
  const ScratchFolder& folder = signalled.folder;
  const RunResult result = signalled.run.finish();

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

TEST(RoutecutStops, HangUpSignalIsABreakToo) {
  expect_break_on(SIGHUP);
}

// Every other signal that would end the process by default, without a fault
// of the program, ends the run as a break too, so that the prefix list holds
// every line written, gathered writes included.
TEST(RoutecutStops, EveryOtherEndingSignalIsABreakToo) {
  for (const int signal : {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGPOLL, SIGXCPU, SIGPWR,
                           SIGSTKFLT, SIGRTMIN, SIGRTMIN + 1, SIGRTMAX}) {
    // qemu-user keeps the host's first two real-time signals for itself.
    if (kEmulated && (signal == SIGRTMIN || signal == SIGRTMIN + 1)) continue;
    SCOPED_TRACE(signal);
    expect_break_on(signal);
  }
}

// A signal that comes after the last step, while the output waits to go into a
// pipe that takes nothing, does not end the process: the run has already ended
// normally. The interrupt, termination and hang-up signals end that wait, and
// what the pipe has not taken is lost; the others lose no byte.
TEST(RoutecutStops, ALateSignalEndsOnlyTheWaitForTheReader) {
  const Table table = make_table(1000);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) {
    ScratchFolder folder;
    folder.write("ROUTES.TXT", table.listing);
    // The echo does not fit into the pipe: the last flush waits for the reader.
    RunningRoutecut run(folder.path(), "ROUTES.TXT\r", {.output_pipe_bytes = 4096});
    // The prefix list is whole once both files are closed, after the last step.
    for (int turn = 0; turn < 6000 && !(folder.read("ROUTES.TXT") == table.prefix_list &&
                                        process_state(run.pid()) == 'S');
         ++turn) {
      usleep(10000);
    }
    ASSERT_EQ(folder.read("ROUTES.TXT"), table.prefix_list) << signal;
    run.send(signal);
    const bool ends_the_wait = signal == SIGINT || signal == SIGTERM || signal == SIGHUP;
    if (ends_the_wait) {
      for (int turn = 0; turn < 6000 && !run.ended(); ++turn) usleep(1000);
      EXPECT_TRUE(run.ended()) << signal;
    }
    const RunResult result = run.finish();
    EXPECT_EQ(result.end_signal, 0) << signal;
    EXPECT_EQ(result.exit_code, 0) << signal;
    const std::string whole = kAsked + table.prefix_list;
    if (ends_the_wait) {
      EXPECT_TRUE(whole.starts_with(result.standard_output)) << signal;
      EXPECT_LT(result.standard_output.size(), whole.size()) << signal;
    } else {
      EXPECT_TRUE(result.standard_output == whole)
          << signal << ": " << result.standard_output.size() << " bytes shown";
    }
  }
}

// The continue signal ends a pause, which nothing else can end in a run with
// no keyboard; the run then goes on to its normal end.
TEST(RoutecutStops, TheContinueSignalEndsAPause) {
  SignalledRun signalled(SIGTSTP);
  const Table& table = signalled.table;
  RunningRoutecut& run = signalled.run;
  // The pause begins at the next check; what was shown before it drains.
  std::size_t shown = 0;
  do {
    shown = run.output().size();
    usleep(300000);
    run.read_available();
  } while (run.output().size() != shown);
  EXPECT_FALSE(run.ended()) << "the run did not pause";
  EXPECT_LT(shown, kAsked.size() + table.prefix_list.size());
  run.send(SIGCONT);
  const RunResult result = run.finish();
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(result.standard_output == kAsked + table.prefix_list)
      << result.standard_output.size() << " bytes shown";
  EXPECT_TRUE(signalled.folder.read("ROUTES.TXT") == table.prefix_list);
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

// A run that filled the disk after `written` bytes of the prefix list: the
// block cut short was written when the line that overfilled the buffer came,
// so the run stops in that line's write, with the lines before it shown.
void expect_disk_full(const Table& table, const RunResult& result, const std::string& written,
                      const std::string& backup) {
  EXPECT_EQ(result.exit_code, 255);
  EXPECT_LT(written.size(), table.prefix_list.size());
  EXPECT_TRUE(table.prefix_list.starts_with(written));
  const std::size_t block_end = (written.size() / 512 + 1) * 512;
  const std::size_t shown = table.prefix_list.rfind("\r\n", block_end - 2) + 2;
  EXPECT_TRUE(
      result.standard_output ==
      kAsked + table.prefix_list.substr(0, shown) +
          "\r\nDisk full in line No line number in module ROUTECUT at address 1A2F:0135\r\n")
      << tail(result.standard_output);
  EXPECT_TRUE(backup == table.listing);
}

// A run on `disk` that fills it, checked as above. Gives the bytes of the
// prefix list.
std::string run_to_full_disk(const MountedFolder& disk, const Table& table) {
  disk.folder().write("ROUTES.TXT", table.listing);
  const RunResult result = run_routecut(disk.folder().path(), "ROUTES.TXT\r");
  std::string written = disk.folder().read("ROUTES.TXT");
  expect_disk_full(table, result, written, disk.folder().read("ROUTES.TX_"));
  return written;
}

// The file-size limit is a full disk, not the end of the process; the
// system takes the bytes up to the limit, of a block as well.
TEST(RoutecutStops, TheFileSizeLimitIsAFullDisk) {
  const Table table = make_table(800);
  for (const bool one_processor : {false, true}) {
    for (const rlim_t limit : {rlim_t{5000}, rlim_t{4096}}) {
      SCOPED_TRACE(::testing::Message() << limit << (one_processor ? " on one processor" : ""));
      ScratchFolder folder;
      folder.write("ROUTES.TXT", table.listing);
      const RunResult result =
          run_routecut(folder.path(), "ROUTES.TXT\r",
                       {.file_size_limit = limit, .one_processor = one_processor});
      EXPECT_EQ(result.end_signal, 0);
      const std::string written = folder.read("ROUTES.TXT");
      EXPECT_EQ(written.size(), limit);
      expect_disk_full(table, result, written, folder.read("ROUTES.TX_"));
    }
  }
}

// Under a limit of its address space a run ends whole, or with "Out of
// memory" through the stop sequence, every file as that leaves it; never by
// a signal once anything has changed. Limits from ample down to too little
// to start.
TEST(RoutecutStops, AnAddressSpaceLimitEndsARunWholeOrWithOutOfMemory) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers need more address space than the limits tried";
  const Table table = make_table(2000);
  const std::string report_start =
      "\r\nOut of memory in line No line number in module ROUTECUT at address 1A2F:";
  for (const bool one_processor : {false, true}) {
    SCOPED_TRACE(one_processor ? "on one processor" : "on every processor");
    for (rlim_t limit = 40'000'000; limit >= 2'000'000; limit -= 250'000) {
      ScratchFolder folder;
      folder.write("ROUTES.TXT", table.listing);
      const RunResult result =
          run_routecut(folder.path(), "ROUTES.TXT\r",
                       {.address_space_limit = limit, .one_processor = one_processor});
      std::map<std::string, std::string> files = folder.files();
      if (!files.contains("ROUTES.TX_")) {
        // Too little to rename: nothing has changed. Too little for the host
        // to start the program ends as too little memory at start-up does;
        // below that the loader or the language runtime cannot start it.
        EXPECT_TRUE(files == (std::map<std::string, std::string>{{"ROUTES.TXT", table.listing}}))
            << limit;
        if (result.exit_code == 0) {
          EXPECT_EQ(result.standard_output, "Out of memory") << limit;
        }
        break;
      }
      EXPECT_EQ(result.end_signal, 0) << limit;
      EXPECT_TRUE(files["ROUTES.TX_"] == table.listing) << limit;
      const std::string& written = files["ROUTES.TXT"];
      EXPECT_TRUE(table.prefix_list.starts_with(written)) << limit;
      const std::string& out = result.standard_output;
      if (result.exit_code == 0) {
        EXPECT_TRUE(out == kAsked + table.prefix_list) << limit;
        EXPECT_TRUE(written == table.prefix_list) << limit;
        continue;
      }
      EXPECT_EQ(result.exit_code, 255) << limit;
      const std::size_t report = out.rfind(report_start);
      ASSERT_NE(report, std::string::npos) << limit << ": " << tail(out);
      // The report ends the output: an offset of four digits and a line end.
      EXPECT_EQ(out.size() - report, report_start.size() + 6) << limit;
      EXPECT_EQ(out.substr(out.size() - 2), "\r\n") << limit;
      EXPECT_EQ(out.substr(0, kAsked.size()), kAsked) << limit;
    }
  }
}

TEST(RoutecutStops, DiskFullKeepsTheLinesTheSystemTook) {
  MountedFolder disk("size=64k");
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  // The table fills most of the disk, so the prefix list cannot be whole.
  EXPECT_GT(run_to_full_disk(disk, make_table(800)).size(), 0U);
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
  EXPECT_EQ(run_to_full_disk(disk, table).size(), free_pages * page);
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

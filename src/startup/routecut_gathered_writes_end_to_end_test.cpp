// The host gathers the prefix list's writes; a run that meets a full disk
// must end exactly as it does when every write is made at once. A limit on
// file sizes turns the gathering off, which gives the run to compare with.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <random>
#include <string>

#include "platform/host/host_file_descriptor.h"
#include "platform/host/host_gathered_writes.h"
#include "testing/host/end_to_end.h"
#include "testing/host/room.h"
#include "testing/host/tmpfs.h"

namespace routecut::testing {
namespace {

struct Outcome {
  RunResult result;
  std::string prefix_list;
  std::string backup;
};

// Runs routecut on a table on a small disk of its own, which other files fill
// up to `filler` bytes.
Outcome run_on_small_disk(const ScratchFolder& scratch, const std::string& table,
                          std::size_t filler, bool gathered) {
  const std::string where = (scratch.path() / (gathered ? "G" : "D")).string();
  HostTestTmpfs disk(where, "size=512k");
  if (!disk.mounted()) return {};
  scratch.write((gathered ? "G/" : "D/") + std::string("FILLER"), std::string(filler, 'f'));
  scratch.write((gathered ? "G/" : "D/") + std::string("ROUTES.TXT"), table);
  // A finite limit on file sizes, inherited by the program, makes every write at once.
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  const rlimit unlimited = limit;
  if (!gathered) limit.rlim_cur = rlim_t{1} << 30;
  setrlimit(RLIMIT_FSIZE, &limit);
  Outcome outcome{run_routecut(where, "ROUTES.TXT\r"), {}, {}};
  setrlimit(RLIMIT_FSIZE, &unlimited);
  outcome.prefix_list = scratch.read((gathered ? "G/" : "D/") + std::string("ROUTES.TXT"));
  outcome.backup = scratch.read((gathered ? "G/" : "D/") + std::string("ROUTES.TX_"));
  return outcome;
}

TEST(RoutecutGatheredWrites, AFullDiskEndsTheRunAsWritesMadeAtOnceDo) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  std::string table;
  for (int i = 0; i < 8000; ++i) {
    table += "*> 10." + std::to_string(i / 256) + "." + std::to_string(i % 256) +
             ".0/24     192.0.2.1     0 64500 i\r\n";
  }
  std::mt19937 random(2512);
  std::uniform_int_distribution<std::size_t> filler_size(0, std::size_t{100} * 1024);
  const ScratchFolder scratch;
  bool some_disk_full = false;
  // The table takes 360 KiB and the prefix list 120 KiB: from a disk with room
  // for the whole list down to one with room for less than the first gathered write.
  for (int trial = 0; trial < 8; ++trial) {
    const std::size_t filler = filler_size(random);
    const Outcome gathered = run_on_small_disk(scratch, table, filler, true);
    const Outcome at_once = run_on_small_disk(scratch, table, filler, false);
    const std::string what = "filler " + std::to_string(filler);
    EXPECT_EQ(gathered.result.exit_code, at_once.result.exit_code) << what;
    EXPECT_EQ(gathered.result.standard_output, at_once.result.standard_output) << what;
    EXPECT_EQ(gathered.prefix_list, at_once.prefix_list) << what;
    EXPECT_EQ(gathered.backup, table) << what;
    EXPECT_EQ(at_once.backup, table) << what;
    some_disk_full = some_disk_full || at_once.result.exit_code == 255;
  }
  EXPECT_TRUE(some_disk_full) << "no run met a full disk";
}

// A kill that no program can catch, in the middle of a long run: the prefix
// list may lack its last lines, but it holds no more disk room past its end
// than one gathered write's.
TEST(RoutecutGatheredWrites, AKillLeavesNoMoreThanOneGatheredWriteOfRoomPastTheEnd) {
  const ScratchFolder scratch;
  const Table table = make_table(60000);
  scratch.write("ROUTES.TXT", table.listing);
  RunningRoutecut run(scratch.path(), "ROUTES.TXT\r", {.output_pipe_bytes = 4096});
  // Well into the table; the run then waits on standard output.
  run.read_at_least(std::size_t{300} * 1024);
  run.send(SIGKILL);
  EXPECT_EQ(run.finish().end_signal, SIGKILL);
  const std::string list = scratch.read("ROUTES.TXT");
  EXPECT_GT(list.size(), 0U);
  EXPECT_EQ(table.prefix_list.compare(0, list.size(), list), 0);
  const HostFd file(::open((scratch.path() / "ROUTES.TXT").c_str(), O_RDONLY | O_CLOEXEC));
  EXPECT_LE(room_past_end(file.get()), static_cast<off_t>(kGatheredWriteBytes));
}

}  // namespace
}  // namespace routecut::testing

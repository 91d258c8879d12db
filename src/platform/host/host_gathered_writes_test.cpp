#include "platform/host/host_gathered_writes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/host/host_errors.h"
#include "platform/host/host_file_descriptor.h"
#include "platform/host/host_handle.h"
#include "platform/host/host_write_out_keyboard.h"
#include "testing/host/faulty_calls.h"
#include "testing/host/pipe.h"
#include "testing/host/room.h"
#include "testing/host/temporary_folder.h"
#include "testing/host/tmpfs.h"

namespace routecut {
namespace {

constexpr int kNewFile = O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC;

std::vector<std::uint8_t> random_bytes(std::mt19937& random, std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  std::generate(bytes.begin(), bytes.end(), [&] { return static_cast<std::uint8_t>(random()); });
  return bytes;
}

// A file written through a handle, whose writes are gathered, beside one
// written by the plain calls, each made at once.
class SideBySide {
 public:
  SideBySide(const std::string& gathered, const std::string& at_once)
      : handle_(HostHandle::file(HostFd(::open(gathered.c_str(), kNewFile, 0666)))),
        plain_(::open(at_once.c_str(), kNewFile, 0666)) {}

  // Both outcomes of the same write, a full disk told as handles tell it.
  std::pair<HostIo, HostIo> write(std::span<const std::uint8_t> bytes) {
    HostIo plain = write_fully(plain_.get(), bytes);
    if (is_disk_full(plain.error)) plain.error = 0;
    return {handle_->write(bytes), plain};
  }
  std::pair<HostIo, HostIo> seek_end() {
    const off_t end = ::lseek(plain_.get(), 0, SEEK_END);
    return {handle_->seek_end(), {static_cast<std::size_t>(end), 0}};
  }
  std::pair<HostIo, HostIo> cut() {
    const off_t at = ::lseek(plain_.get(), 0, SEEK_CUR);
    return {handle_->cut(), {0, ::ftruncate(plain_.get(), at) == 0 ? 0 : errno}};
  }
  std::pair<HostIo, HostIo> read(std::size_t count) {
    std::vector<std::uint8_t> buffer(count);
    return {handle_->read(buffer), read_once(plain_.get(), buffer)};
  }
  std::pair<int, int> close() {
    const int gathered = handle_->close();
    handle_.reset();
    return {gathered, plain_.close()};
  }

 private:
  std::optional<HostHandle> handle_;
  HostFd plain_;
};

void expect_same(const std::pair<HostIo, HostIo>& outcomes, const std::string& what) {
  EXPECT_EQ(outcomes.first.count, outcomes.second.count) << what;
  EXPECT_EQ(outcomes.first.error, outcomes.second.error) << what;
}

// Writes of every size, with seeks, cuts and reads between them: wherever the
// file is used, it holds what the writes made at once put there.
TEST(HostGatheredWritesTest, AFileUsedAnyWayHoldsWhatWritesMadeAtOnceGive) {
  const HostTemporaryFolder folder;
  std::mt19937 random(1224);
  for (int trial = 0; trial < 4; ++trial) {
    SideBySide files(folder.at("G"), folder.at("D"));
    for (int step = 0; step < 200; ++step) {
      const unsigned choice = random() % 20;
      const std::string what = "trial " + std::to_string(trial) + " step " + std::to_string(step) +
                               " choice " + std::to_string(choice);
      if (choice < 16) {
        const std::size_t size =
            choice < 10 ? 512 : static_cast<std::size_t>(random() % (choice < 14 ? 4096 : 65536));
        expect_same(files.write(random_bytes(random, size)), what);
        continue;
      }
      if (choice == 16) {
        expect_same(files.seek_end(), what);
      } else if (choice == 17) {
        expect_same(files.cut(), what);
      } else {
        expect_same(files.read(1 + random() % 2000), what);
      }
      ASSERT_EQ(folder.read_file("G"), folder.read_file("D")) << what;
    }
    const auto [gathered, at_once] = files.close();
    EXPECT_EQ(gathered, at_once);
    const std::string written = folder.read_file("D");
    ASSERT_EQ(folder.read_file("G"), written) << "trial " << trial;
    // The room reserved past the end was given back.
    struct stat status {};
    ASSERT_EQ(::stat(folder.at("G").c_str(), &status), 0);
    EXPECT_LE(status.st_blocks * 512, (status.st_size + 4095) / 4096 * 4096 + 4096);
  }
}

// Whatever room is left on the disk, writes fall short exactly where they
// would when each is made at once, and the file keeps the same bytes.
TEST(HostGatheredWritesTest, AFullDiskCutsTheWritesShortWhereWritesMadeAtOnceFallShort) {
  const HostTemporaryFolder folder;
  std::mt19937 random(4711);
  for (int trial = 0; trial < 12; ++trial) {
    const std::string what = "trial " + std::to_string(trial);
    HostTestTmpfs gathered_disk(folder.at("A"), "size=256k");
    HostTestTmpfs plain_disk(folder.at("B"), "size=256k");
    if (!gathered_disk.mounted() || !plain_disk.mounted()) {
      GTEST_SKIP() << "mounting a tmpfs needs root";
    }
    // Other files leave a different room each time.
    const std::string filler(random() % (std::size_t{200} * 1024), 'f');
    folder.write_file("A/FILLER", filler);
    folder.write_file("B/FILLER", filler);
    SideBySide files(folder.at("A/F"), folder.at("B/F"));
    bool short_write = false;
    for (int step = 0; !short_write; ++step) {
      ASSERT_LT(step, 2000) << what << ": the disk never filled";
      const std::size_t size = random() % 4 == 0 ? 1 + random() % 4096 : 512;
      const auto outcomes = files.write(random_bytes(random, size));
      expect_same(outcomes, what + " step " + std::to_string(step));
      short_write = outcomes.second.count < size || outcomes.second.error != 0;
    }
    const auto [gathered, at_once] = files.close();
    EXPECT_EQ(gathered, at_once) << what;
    EXPECT_EQ(folder.read_file("A/F"), folder.read_file("B/F")) << what;
  }
}

// A file written in gathered writes, beside the bytes that writes made at once
// would have put there.
struct GatheredFile {
  explicit GatheredFile(const std::string& path) : fd(::open(path.c_str(), kNewFile, 0666)) {}
  // Writes `count` bytes, the outcome as a handle tells it.
  HostIo write(std::mt19937& random, std::size_t count) {
    const std::vector<std::uint8_t> bytes = random_bytes(random, count);
    HostIo io = gathered.write(fd.get(), bytes);
    if (is_disk_full(io.error)) io.error = 0;
    written.insert(written.end(), bytes.begin(),
                   bytes.begin() + static_cast<std::ptrdiff_t>(io.count));
    return io;
  }
  HostFd fd;
  HostGatheredWrites gathered;
  std::string written;
};

// A kill that no program can catch leaves no more room reserved than one
// gathered write's; every write-out gives it all back.
TEST(HostGatheredWritesTest, NoMoreThanOneGatheredWriteLiesReservedPastTheEnd) {
  const HostTemporaryFolder folder;
  GatheredFile file(folder.at("G"));
  std::mt19937 random(65536);
  off_t most = 0;
  for (int step = 0; step < 1500; ++step) {
    ASSERT_EQ(file.write(random, 1 + random() % 1024).error, 0);
    const off_t room = room_past_end(file.fd.get());
    ASSERT_LE(room, static_cast<off_t>(kGatheredWriteBytes)) << "step " << step;
    most = std::max(most, room);
  }
  if (most == 0) GTEST_SKIP() << "this file system reserves no room (/tmp)";
  EXPECT_EQ(file.gathered.write_out(file.fd.get()), 0);
  EXPECT_EQ(room_past_end(file.fd.get()), 0);
  EXPECT_TRUE(folder.read_file("G") == file.written);
}

// A refused reservation may have reserved part of its room: that is given
// back at once, what was gathered goes out, and every later write is made at
// once, as on a disk that never reserves.
TEST(HostGatheredWritesTest, ARefusedReservationGivesBackWhatItReserved) {
  struct Case {
    std::size_t reservation;
    HostCallFailure failure;
  };
  const Case cases[] = {
      {0, {ENOSPC, true}}, {3, {ENOSPC, true}}, {1, {EDQUOT, true}},
      {0, {EFBIG}},        {2, {EOPNOTSUPP}},   {1, {EINTR}},
  };
  const HostTemporaryFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE("reservation " + std::to_string(c.reservation) + ": " + c.failure.name());
    GatheredFile file(folder.at("G"));
    HostFaultyCalls calls;
    calls.fail({"fallocate", c.reservation, file.fd.get()}, c.failure);
    std::mt19937 random(static_cast<unsigned>(c.reservation));
    bool met = false;
    for (int step = 0; step < 800; ++step) {
      ASSERT_EQ(file.write(random, 512).count, 512U);
      if (!met && calls.failed()) {
        met = true;
        // A reservation interrupted by a signal is asked for again.
        if (c.failure.error == EINTR) continue;
        EXPECT_EQ(room_past_end(file.fd.get()), 0) << "step " << step;
        EXPECT_TRUE(folder.read_file("G") == file.written) << "step " << step;
      } else if (met && c.failure.error != EINTR) {
        struct stat status {};
        ASSERT_EQ(::fstat(file.fd.get(), &status), 0);
        ASSERT_EQ(static_cast<std::size_t>(status.st_size), file.written.size())
            << "a write was gathered";
      }
    }
    EXPECT_TRUE(met);
    EXPECT_EQ(file.gathered.write_out(file.fd.get()), 0);
    EXPECT_EQ(room_past_end(file.fd.get()), 0);
    EXPECT_TRUE(folder.read_file("G") == file.written);
  }
}

// Gathered bytes whose write fails are written again at once, after the room
// reserved for them is given back: a full disk met there means that the
// writes did not use that room (file systems that reserve only in name), and
// a write made at once meets the disk as it stands. Only a second refusal
// is the outcome of a write, a full disk as a write cut short.
TEST(HostGatheredWritesTest, GatheredBytesWhoseWriteFailsAreWrittenAgainAtOnce) {
  struct Case {
    HostCallFailure failure;
    std::size_t times;              // consecutive writes that fail
    std::optional<HostIo> refused;  // the outcome of the write that then fails, if one does
  };
  const Case cases[] = {
      {{ENOSPC}, 1, {}},           {{EDQUOT}, 1, {}},          {{EIO}, 1, {}},
      {{ENOSPC}, 2, HostIo{0, 0}}, {{EIO}, 2, HostIo{0, EIO}},
  };
  const HostTemporaryFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failure.name() + " " + std::to_string(c.times) + " times");
    GatheredFile file(folder.at("G"));
    HostFaultyCalls calls;
    calls.fail({"write", 1, file.fd.get(), c.times}, c.failure);
    std::mt19937 random(6);
    std::optional<HostIo> refused;
    for (int step = 0; step < 400 && !refused; ++step) {
      const HostIo io = file.write(random, 512);
      if (io.count < 512 || io.error != 0) refused = io;
    }
    ASSERT_TRUE(calls.failed());
    ASSERT_EQ(refused.has_value(), c.refused.has_value());
    if (refused) {
      EXPECT_EQ(refused->count, c.refused->count);
      EXPECT_EQ(refused->error, c.refused->error);
    }
    EXPECT_EQ(file.gathered.write_out(file.fd.get()), 0);
    EXPECT_EQ(room_past_end(file.fd.get()), 0);
    const std::string on_disk = folder.read_file("G");
    if (refused) {
      // The gathered bytes that the refused write held are lost, as the
      // bytes of any refused write are; what came before stays.
      EXPECT_EQ(on_disk.size() % kGatheredWriteBytes, 0U);
      EXPECT_EQ(file.written.compare(0, on_disk.size(), on_disk), 0);
    } else {
      EXPECT_TRUE(on_disk == file.written) << on_disk.size() << " bytes of " << file.written.size();
    }
  }
}

TEST(HostGatheredWritesTest, AFileOpenForReadingOnlyRefusesAWriteAtOnce) {
  const HostTemporaryFolder folder;
  folder.write_file("R", "abc");
  HostHandle handle = HostHandle::file(HostFd(::open(folder.at("R").c_str(), O_RDONLY)));
  EXPECT_EQ(handle.write(bytes_of("xyz")).error, EBADF);
  EXPECT_EQ(handle.close(), 0);
  EXPECT_EQ(folder.read_file("R"), "abc");
}

// A keyboard that only counts its waits.
class IdleCounter : public Keyboard {
 public:
  bool enhanced() override { return true; }
  std::optional<Key> take_key() override { return std::nullopt; }
  bool key_waiting() override { return false; }
  void idle() override { ++idles; }
  void flush() override {}
  std::uint8_t shift() override { return 0; }
  void attach_interception(KeyInterception* /*interception*/) override {}
  int idles = 0;
};

TEST(HostGatheredWritesTest, EveryWaitForTheKeyboardFindsTheFilesWritten) {
  const HostTemporaryFolder folder;
  HostDos dos(folder.path());
  IdleCounter keys;
  HostWriteOutKeyboard keyboard(keys, dos);
  const DosResult created = dos.create("C:\\LIST.TXT");
  ASSERT_FALSE(created.failed());
  EXPECT_EQ(dos.write(created.value, bytes_of("10.0.0.0/8\r\n")).value, 12);
  EXPECT_EQ(folder.read_file("LIST.TXT"), "") << "the write was not gathered";
  keyboard.idle();
  EXPECT_EQ(keys.idles, 1);
  EXPECT_EQ(folder.read_file("LIST.TXT"), "10.0.0.0/8\r\n");
  EXPECT_FALSE(dos.close(created.value).failed());
}

}  // namespace
}  // namespace routecut

/*
 * Checks that small reads through the read-ahead give the same bytes and counts as reads made
 * directly on the file. The fixture's tests use short and large files with known contents, while
 * the last test moves a second descriptor along beside the reader as the reference. A reader may
 * hold bytes beyond the caller's place, so give_back comes before the tests look at or change the
 * descriptor's position.
 */
#include "platform/host/host_read_ahead.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/host/host_file_descriptor.h"
#include "testing/host/temporary_folder.h"

namespace routecut {
namespace {

// Repeats the letters a to w. The period of 23 shares no factor with 512 or with the block size,
// so bytes taken one request or one block off do not match.
std::string pattern(std::size_t length) {
  std::string text(length, '\0');
  for (std::size_t i = 0; i < length; ++i) {
    text[i] = static_cast<char>('a' + i % 23);
  }
  return text;
}

class HostReadAheadTest : public ::testing::Test {
 protected:
  HostReadAheadTest() {
    folder.write_file("F", contents);
    file = HostFd(::open(folder.at("F").c_str(), O_RDONLY | O_CLOEXEC));
  }

  // Returns only the first io.count bytes, so an empty string means the end of the file. The error
  // is checked with EXPECT because ASSERT cannot be used in a function that returns a value.
  std::string read(std::size_t count) {
    std::vector<std::uint8_t> buffer(count);
    const HostIo io = read_ahead.read(file.get(), buffer);
    EXPECT_EQ(io.error, 0);
    return {buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(io.count)};
  }

  HostTemporaryFolder folder;
  const std::string contents = pattern(1300);
  HostFd file;
  HostReadAhead read_ahead;
};

TEST_F(HostReadAheadTest, DeliversWhatDirectReadsWouldAndSeesTheFileGrow) {
  EXPECT_EQ(read(512), contents.substr(0, 512));
  EXPECT_EQ(read(512), contents.substr(512, 512));
  // Two requests of 512 leave 276 of the 1300 bytes, so this read comes back short and the next
  // one gives 0.
  EXPECT_EQ(read(512), contents.substr(1024));
  EXPECT_EQ(read(512), "");
  folder.write_file("F", contents + "MORE");
  EXPECT_EQ(read(512), "MORE");
}

TEST_F(HostReadAheadTest, GivesBackWhatWasNotHandedOut) {
  EXPECT_EQ(read(10), contents.substr(0, 10));
  EXPECT_EQ(read_ahead.give_back(file.get()), 0);
  // Asks the descriptor itself, which may have run on past byte 10 to fill the block.
  EXPECT_EQ(::lseek(file.get(), 0, SEEK_CUR), 10);
  std::string rest;
  for (std::string block = read(512); !block.empty(); block = read(512)) {
    rest += block;
  }
  EXPECT_EQ(rest, contents.substr(10));
}

TEST_F(HostReadAheadTest, ABigFileComesWholeAndInOrderAcrossBlocksReadAhead) {
  const std::string big = pattern(5 * kReadAheadBytes + 100);
  folder.write_file("BIG", big);
  const HostFd file(::open(folder.at("BIG").c_str(), O_RDONLY | O_CLOEXEC));
  HostReadAhead reader;
  const auto read_all = [&](std::string& into, std::size_t most) {
    std::vector<std::uint8_t> buffer(512);
    while (into.size() < most) {
      const HostIo io = reader.read(file.get(), buffer);
      ASSERT_EQ(io.error, 0);
      if (io.count == 0) return;
      into.append(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(io.count));
    }
  };
  std::string first;
  constexpr std::size_t kThreeReads = 1536;
  // 132608 bytes are 259 whole requests, so the loop stops exactly there, 1536 bytes beyond the
  // length of two blocks.
  read_all(first, 2 * kReadAheadBytes + kThreeReads);
  // Giving back in the middle leaves the file where the caller stands.
  EXPECT_EQ(reader.give_back(file.get()), 0);
  EXPECT_EQ(::lseek(file.get(), 0, SEEK_CUR), static_cast<off_t>(first.size()));
  std::string rest;
  // The limit counts only what is in rest, which starts empty, so this call ends at a read of 0
  // and not at the limit.
  read_all(rest, big.size());
  EXPECT_EQ(first + rest, big);
}

// Requests of random sizes, from none to more than a block read ahead, with
// the file given back now and then and read again from its start at its end:
// each delivers what a read made directly on the file delivers, whether the
// block holds the whole request or the request runs past the block.
TEST(HostReadAheadShortcutTest, ReadsOfEverySizeDeliverWhatDirectReadsDeliver) {
  std::mt19937 random(4211);
  std::string contents(3 * kReadAheadBytes + 777, '\0');
  std::generate(contents.begin(), contents.end(),
                [&random] { return static_cast<char>(random()); });
  HostTemporaryFolder folder;
  folder.write_file("F", contents);
  const HostFd ahead(::open(folder.at("F").c_str(), O_RDONLY | O_CLOEXEC));
  const HostFd direct(::open(folder.at("F").c_str(), O_RDONLY | O_CLOEXEC));
  HostReadAhead reader;
  const auto request_size = [&random]() -> std::size_t {
    switch (random() % 4) {
      case 0:
        return 512;
      case 1:
        return random() % 16;
      case 2:
        // 65528 to 65543 bytes: just under, exactly and just over one block.
        return kReadAheadBytes - 8 + random() % 16;
      default:
        return random() % 2000;
    }
  };
  for (int turn = 0; turn < 2000; ++turn) {
    const std::size_t size = request_size();
    std::vector<std::uint8_t> delivered(size);
    std::vector<std::uint8_t> expected(size);
    const HostIo io = reader.read(ahead.get(), delivered);
    // Each open has its own file position, so this read does not move the one the reader uses.
    const ssize_t count = ::read(direct.get(), expected.data(), size);
    ASSERT_EQ(io.error, 0) << "turn " << turn;
    ASSERT_EQ(static_cast<ssize_t>(io.count), count) << "turn " << turn;
    ASSERT_TRUE(std::equal(delivered.begin(), delivered.begin() + count, expected.begin()))
        << "turn " << turn;
    // A count of 0 marks the end of the file only when at least one byte was asked for.
    if (random() % 40 == 0 || (count == 0 && size > 0)) {
      ASSERT_EQ(reader.give_back(ahead.get()), 0);
      ASSERT_EQ(::lseek(ahead.get(), 0, SEEK_CUR), ::lseek(direct.get(), 0, SEEK_CUR));
      if (count == 0) {
        // Both descriptors go back together, and only after give_back has dropped the held bytes,
        // which belong to the old position.
        ASSERT_EQ(::lseek(ahead.get(), 0, SEEK_SET), 0);
        ASSERT_EQ(::lseek(direct.get(), 0, SEEK_SET), 0);
      }
    }
  }
}

}  // namespace
}  // namespace routecut

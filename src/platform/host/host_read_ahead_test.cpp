#include "platform/host/host_read_ahead.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/host/host_file_descriptor.h"
#include "platform/host/host_temporary_folder.h"

namespace routecut {
namespace {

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
  EXPECT_EQ(read(512), contents.substr(1024));
  EXPECT_EQ(read(512), "");
  folder.write_file("F", contents + "MORE");
  EXPECT_EQ(read(512), "MORE");
}

TEST_F(HostReadAheadTest, GivesBackWhatWasNotHandedOut) {
  EXPECT_EQ(read(10), contents.substr(0, 10));
  EXPECT_EQ(read_ahead.give_back(file.get()), 0);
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
  read_all(first, 2 * kReadAheadBytes + kThreeReads);
  // Giving back in the middle leaves the file where the caller stands.
  EXPECT_EQ(reader.give_back(file.get()), 0);
  EXPECT_EQ(::lseek(file.get(), 0, SEEK_CUR), static_cast<off_t>(first.size()));
  std::string rest;
  read_all(rest, big.size());
  EXPECT_EQ(first + rest, big);
}

}  // namespace
}  // namespace routecut

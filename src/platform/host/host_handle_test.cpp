#include "platform/host/host_handle.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "testing/host/pipe.h"
#include "testing/host/temporary_folder.h"

namespace routecut {
namespace {

// A file read in large blocks is written, cut and sought where the reader
// stands, not where the host's read ahead left the descriptor.
TEST(HostHandleTest, WritesCutsAndSeeksActWhereTheReaderStands) {
  const HostTemporaryFolder folder;
  folder.write_file("F", "0123456789");
  const auto open_read = [&] {
    std::array<std::uint8_t, 3> head{};
    HostHandle handle =
        HostHandle::file(HostFd(::open(folder.at("F").c_str(), O_RDWR | O_CLOEXEC)));
    EXPECT_EQ(handle.read(head).count, 3);
    return handle;
  };

  HostHandle writing = open_read();
  EXPECT_EQ(writing.write(bytes_of("ab")).count, 2);
  EXPECT_EQ(writing.write_out(), 0);
  EXPECT_EQ(folder.read_file("F"), "012ab56789");

  HostHandle cutting = open_read();
  EXPECT_EQ(cutting.cut().error, 0);
  EXPECT_EQ(folder.read_file("F"), "012");

  folder.write_file("F", "0123456789");
  HostHandle seeking = open_read();
  const HostIo end = seeking.seek_end();
  EXPECT_EQ(end.error, 0);
  EXPECT_EQ(end.count, 10);
}

}  // namespace
}  // namespace routecut

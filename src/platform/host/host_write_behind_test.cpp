/*
 * Checks over a non-blocking pipe that a failed write stops the one started after it, and that
 * writes are made again once the failure's outcome is taken.
 */
#include "platform/host/host_write_behind.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/host/host_test_pipe.h"

namespace routecut {
namespace {

TEST(HostWriteBehindTest, NoWriteAfterAFailedOneIsMadeAndLaterOnesAreAgain) {
  const HostTestPipe pipe;
  const int fd = pipe.write_end.get();
  ::fcntl(fd, F_SETFL, O_NONBLOCK);
  const std::vector<char> filler(4096, 'x');
  // Fills the pipe until write returns -1, so that the first write behind meets EAGAIN instead of
  // blocking the worker.
  while (::write(fd, filler.data(), filler.size()) > 0) {
  }
  HostHandle handle = HostHandle::standard(fd);
  HostWriteBehind writes;
  const std::vector<std::uint8_t> bytes(16, 'a');

  writes.start(handle, bytes);  // meets the full pipe
  EXPECT_EQ(writes.whole_writes(), 0U);
  (void)pipe.drain();
  writes.start(handle, bytes);  // would go through now, but comes after the failure
  EXPECT_EQ(writes.finish().io.error, EAGAIN);
  // One finish ends both writes: the failed one takes the skipped one with it.
  EXPECT_EQ(writes.under_way(), 0U);
  EXPECT_EQ(pipe.drain(), "");

  writes.start(handle, bytes);
  writes.start(handle, bytes);
  EXPECT_EQ(writes.whole_writes(), 2U);
  EXPECT_EQ(writes.finish().io.count, bytes.size());
  EXPECT_EQ(writes.finish().io.count, bytes.size());
  EXPECT_EQ(pipe.drain(), std::string(32, 'a'));
}

}  // namespace
}  // namespace routecut

#include "platform/host/host_handle.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <array>
#include <cerrno>
#include <string>
#include <thread>

#include "platform/host/host_system_calls.h"
#include "testing/host/faulty_calls.h"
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

bool nonblocking(int fd) {
  return (kRealHostSystemCalls.fcntl(fd, F_GETFL, 0) & O_NONBLOCK) != 0;
}

// Whether a wait of the host found a descriptor it waits on not blocking.
bool g_waited_nonblocking = false;
int g_waits = 0;
int poll_noting_modes(pollfd* watched, nfds_t count, int wait_milliseconds) {
  ++g_waits;
  if (count > 0 && nonblocking(watched[0].fd)) g_waited_nonblocking = true;
  return kRealHostSystemCalls.poll(watched, count, wait_milliseconds);
}

// A standard handle on a pipe (standard error, say) that its reader empties
// slowly gets every byte in order; the write waits for room with the pipe,
// which whoever else writes to it shares, as blocking as it was given.
TEST(HostHandleTest, AStandardHandleWaitsForItsReaderWithThePipeLeftBlocking) {
  HostTestPipe pipe;
  ::fcntl(pipe.write_end.get(), F_SETPIPE_SZ, 4096);
  std::string sent(std::size_t{256} * 1024, '\0');
  for (std::size_t at = 0; at < sent.size(); ++at) sent[at] = static_cast<char>(at * 7 % 251);
  std::string received;
  std::thread reader([&] {
    char chunk[1000];
    while (received.size() < sent.size()) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      const ssize_t n = ::read(pipe.read_end.get(), chunk, sizeof chunk);
      if (n <= 0) break;
      received.append(chunk, static_cast<std::size_t>(n));
    }
  });
  g_waited_nonblocking = false;
  g_waits = 0;
  const HostSystemCalls before = g_host_system_calls;
  g_host_system_calls.poll = poll_noting_modes;
  HostHandle handle = HostHandle::standard(pipe.write_end.get());
  const HostIo io = handle.write(bytes_of(sent));
  g_host_system_calls = before;
  const bool left_nonblocking = nonblocking(pipe.write_end.get());
  // The reader meets the end, whatever the write took.
  pipe.write_end = HostFd();
  reader.join();
  EXPECT_EQ(io.error, 0);
  EXPECT_EQ(io.count, sent.size());
  EXPECT_TRUE(received == sent);
  EXPECT_GT(g_waits, 0) << "the pipe never made the write wait";
  EXPECT_FALSE(g_waited_nonblocking);
  EXPECT_FALSE(left_nonblocking);
}

// Whatever becomes of the one write that does not block, the descriptor's
// flags come back as they were: after a refusal, and when they could not
// be read or switched (the write is then made as the descriptor is).
TEST(HostHandleTest, AStandardHandlesWriteGivesThePipeItsFlagsBackOnEveryPath) {
  struct Case {
    const char* what;
    HostCallTarget target;
    int error;
    int expected_error;
    std::size_t expected_count;
  };
  const Case cases[] = {
      {"the write refused", {.name = "write"}, EIO, EIO, 0},
      {"the flags not read", {.name = "fcntl"}, EBADF, 0, 5},
      {"the flags not switched", {.name = "fcntl", .number = 1}, EINVAL, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HostTestPipe pipe;
    HostHandle handle = HostHandle::standard(pipe.write_end.get());
    HostIo io;
    {
      HostFaultyCalls faulty;
      HostCallTarget target = c.target;
      target.fd = pipe.write_end.get();
      faulty.fail(target, {c.error});
      io = handle.write(bytes_of("hello"));
      EXPECT_TRUE(faulty.failed().has_value());
    }
    EXPECT_EQ(io.error, c.expected_error);
    EXPECT_EQ(io.count, c.expected_count);
    EXPECT_EQ(pipe.drain(), std::string("hello").substr(0, c.expected_count));
    EXPECT_FALSE(nonblocking(pipe.write_end.get()));
  }
}

}  // namespace
}  // namespace routecut

#include "platform/host/host_standard_output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/host/host_test_pipe.h"
#include "platform/host/host_test_terminal.h"

namespace routecut {
namespace {

TEST(HostStandardOutputTest, GoesOutWhenFullAndOnFlushInTheOrderGiven) {
  const HostTestPipe pipe;
  HostStandardOutput out(pipe.write_end.get(), 4);
  out.put(bytes_of("ab"));
  EXPECT_EQ(pipe.drain(), "");
  out.put(bytes_of("cdef"));
  EXPECT_EQ(pipe.drain(), "abcd");
  out.put(bytes_of("g"));
  out.flush();
  EXPECT_EQ(pipe.drain(), "efg");
}

TEST(HostStandardOutputTest, WhatIsHeldGoesOutWhenTheStreamEnds) {
  const HostTestPipe pipe;
  {
    HostStandardOutput out(pipe.write_end.get());
    out.put(bytes_of("last"));
  }
  EXPECT_EQ(pipe.drain(), "last");
}

TEST(HostStandardOutputTest, OnATerminalEveryByteGoesOutAtOnce) {
  const HostTestTerminal terminal;
  if (!terminal.available()) {
    GTEST_SKIP() << "no pseudo-terminal on this host";
  }
  HostStandardOutput out(terminal.terminal.get());
  out.put(bytes_of("ab"));
  ASSERT_EQ(::write(terminal.terminal.get(), "c", 1), 1);
  out.flush();
  EXPECT_EQ(terminal.take(3), "abc");
}

}  // namespace
}  // namespace routecut

/*
 * Checks when bytes leave the stream and in what order, by draining the other end of a pipe or
 * terminal between calls. Small capacities make the buffer overflow after a few bytes, and a
 * second stream given plain puts serves as the reference for joined ones.
 */
#include "platform/host/host_standard_output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>

#include "testing/host/pipe.h"
#include "testing/host/terminal.h"

namespace routecut {
namespace {

TEST(HostStandardOutputTest, GoesOutWhenFullAndOnFlushInTheOrderGiven) {
  const HostTestPipe pipe;
  HostStandardOutput out(pipe.write_end.get(), 4);
  out.put(bytes_of("ab"));
  EXPECT_EQ(pipe.drain(), "");
  out.put(bytes_of("cdef"));
  // Two of the new bytes fill the buffer and push it out; "ef" stays held and leaves with "g" at
  // the flush.
  EXPECT_EQ(pipe.drain(), "abcd");
  out.put(bytes_of("g"));
  out.flush();
  EXPECT_EQ(pipe.drain(), "efg");
}

// Random sequences of puts, joined puts and flushes on small buffers, beside
// the same sequences with each joined put made as a put of the joined bytes:
// the bytes and the moments they go out are the same, whether the buffer has
// room for both parts or not.
TEST(HostStandardOutputTest, AJoinedPutGoesOutAsAPutOfTheJoinedBytes) {
  std::mt19937 random(77);
  const auto random_text = [&](std::size_t longest) {
    std::string text(random() % (longest + 1), ' ');
    std::generate(text.begin(), text.end(), [&] { return static_cast<char>('a' + random() % 26); });
    return text;
  };
  for (int round = 0; round < 300; ++round) {
    // Capacities run from 1 to 80 and a joined put brings up to 37 bytes, so some overflow even an
    // empty buffer and others fit beside held bytes.
    const std::size_t capacity = 1 + random() % 80;
    const HostTestPipe joined_pipe;
    const HostTestPipe plain_pipe;
    HostStandardOutput joined(joined_pipe.write_end.get(), capacity);
    HostStandardOutput plain(plain_pipe.write_end.get(), capacity);
    for (int step = 0; step < 40; ++step) {
      const auto action = random() % 8;
      if (action == 0) {
        joined.flush();
        plain.flush();
      } else if (action < 3) {
        const std::string text = random_text(40);
        joined.put(bytes_of(text));
        plain.put(bytes_of(text));
      } else {
        const std::string first = random_text(34);
        const std::string second = random_text(3);
        joined.put_joined(bytes_of(first), bytes_of(second));
        plain.put(bytes_of(first + second));
      }
      // Draining after every step compares the moments of output too; a check at the end alone
      // would miss a flush made too early or too late.
      ASSERT_EQ(joined_pipe.drain(), plain_pipe.drain()) << "capacity " << capacity;
    }
    joined.flush();
    plain.flush();
    ASSERT_EQ(joined_pipe.drain(), plain_pipe.drain()) << "capacity " << capacity;
  }
}

TEST(HostStandardOutputTest, WhatIsHeldGoesOutWhenTheStreamEnds) {
  const HostTestPipe pipe;
  {
    // The inner scope destroys the stream, and so flushes it, while the pipe is still open to be
    // drained.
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
  out.put_joined(bytes_of("x"), bytes_of("y"));
  out.put(bytes_of("ab"));
  // This byte bypasses the stream, so it lands after "xyab" only if those bytes had already gone
  // out; held bytes would follow it at the flush.
  ASSERT_EQ(::write(terminal.terminal.get(), "c", 1), 1);
  out.flush();
  EXPECT_EQ(terminal.take(5), "xyabc");
}

}  // namespace
}  // namespace routecut

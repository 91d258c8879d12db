#include "strings/byte_runs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace routecut {
namespace {

// Runs of every length up to several blocks, with stops at random places (or
// none): the scans many bytes at a time give what a scan of one byte at a
// time gives.
TEST(ByteRunsTest, ARunEndsAtItsFirstStopWhereverItFalls) {
  std::mt19937 random(907);
  const auto is_stop = [](auto byte) { return (byte < 0x20) | (byte == ','); };
  for (int round = 0; round < 20000; ++round) {
    const std::size_t length = random() % 100;
    std::vector<std::uint8_t> bytes(length + 1, 'x');
    const std::uint_fast32_t stops = random() % 4;
    for (std::size_t i = 0; i < length; ++i) {
      bytes[i] = static_cast<std::uint8_t>('a' + random() % 26);
      if (stops > 0 && random() % (8 * stops) == 0) bytes[i] = random() % 2 == 0 ? ',' : '\n';
    }
    // Stops past the run must not count.
    bytes[length] = ',';
    std::size_t expected = 0;
    while (expected < length && !is_stop(bytes[expected])) ++expected;
    EXPECT_EQ(length_before(bytes.data(), length, is_stop), expected) << "length " << length;
  }
}

}  // namespace
}  // namespace routecut

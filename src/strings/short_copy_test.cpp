#include "strings/short_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace routecut {
namespace {

constexpr std::size_t kGuard = 40;
constexpr std::uint8_t kGuardByte = 0xA5;

// Runs of every length, at any place, of any bytes: the copy gives the run's
// bytes and nothing around them, what memcpy gives.
TEST(ShortCopyTest, CopiesTheRunAndNothingAroundIt) {
  std::mt19937 random(17);
  for (int round = 0; round < 20000; ++round) {
    // Mostly the short runs that are copied in line.
    const std::size_t length =
        random() % 4 == 0 ? random() % 300 : random() % (kLongestShortCopy + 1);
    std::vector<std::uint8_t> from(length);
    std::generate(from.begin(), from.end(), [&] { return static_cast<std::uint8_t>(random()); });
    std::vector<std::uint8_t> to(length + 2 * kGuard, kGuardByte);
    const std::size_t at = random() % kGuard;
    copy_short(to.data() + at, from.data(), length);
    std::vector<std::uint8_t> expected(to.size(), kGuardByte);
    std::copy(from.begin(), from.end(), expected.begin() + static_cast<std::ptrdiff_t>(at));
    EXPECT_EQ(to, expected) << "length " << length;
  }
}

// Short runs at the very end of their memory (where a read past them would be
// caught by the sanitizers), of bytes mostly from the few that a search looks
// for: the search tells what a search of one byte at a time tells. The second
// search marks the zero byte, which a block padded with zeros would find in a
// run without one.
TEST(ShortCopyTest, ASearchOfAShortRunFindsWhatAByteByByteSearchFinds) {
  std::mt19937 random(4711);
  const auto is_line_end = [](auto byte) { return (byte == '\r') | (byte == '\n'); };
  const auto is_control = [](auto byte) { return byte <= '\r'; };
  for (int round = 0; round < 50000; ++round) {
    const std::size_t length = random() % (kLongestShortCopy + 1);
    std::vector<std::uint8_t> run(length);
    std::generate(run.begin(), run.end(), [&] {
      return random() % 4 == 0 ? static_cast<std::uint8_t>(random() % 16)
                               : static_cast<std::uint8_t>('A' + random() % 200);
    });
    const auto marks = [&](auto is_stop) {
      return std::any_of(run.begin(), run.end(), [&](std::uint8_t byte) { return is_stop(byte); });
    };
    EXPECT_EQ(short_run_marked(run.data(), length, is_line_end), marks(is_line_end))
        << "length " << length;
    EXPECT_EQ(short_run_marked(run.data(), length, is_control), marks(is_control))
        << "length " << length;
  }
}

}  // namespace
}  // namespace routecut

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

// Runs of every length a short copy takes, at any place, of bytes from all
// 256 and mostly from the few that a search looks for: the copy gives the
// run's bytes and nothing around them, and the search tells what a search of
// one byte at a time tells. The second search marks the zero byte, which a
// block padded with zeros would find in a run without one.
TEST(ShortCopyTest, CopiesTheRunAloneAndFindsWhatAByteByByteSearchFinds) {
  std::mt19937 random(4711);
  const auto is_line_end = [](auto byte) { return (byte == '\r') | (byte == '\n'); };
  const auto is_control = [](auto byte) { return byte <= '\r'; };
  for (int round = 0; round < 50000; ++round) {
    const std::size_t length = random() % (kLongestShortCopy + 1);
    std::vector<std::uint8_t> from(length + 2 * kGuard);
    std::generate(from.begin(), from.end(), [&] {
      return random() % 4 == 0 ? static_cast<std::uint8_t>(random() % 16)
                               : static_cast<std::uint8_t>('A' + random() % 200);
    });
    const std::size_t start = random() % kGuard;
    const std::uint8_t* const run = from.data() + start;
    const auto marks = [&](auto is_stop) {
      return std::any_of(run, run + length, [&](std::uint8_t byte) { return is_stop(byte); });
    };
    std::vector<std::uint8_t> to(length + 2 * kGuard, kGuardByte);
    const std::size_t at = random() % kGuard;
    const bool line_end = copy_short_finding(to.data() + at, run, length, is_line_end);
    EXPECT_EQ(line_end, marks(is_line_end)) << "length " << length;
    std::vector<std::uint8_t> expected(to.size(), kGuardByte);
    std::copy(run, run + length, expected.begin() + static_cast<std::ptrdiff_t>(at));
    EXPECT_EQ(to, expected) << "length " << length;
    std::vector<std::uint8_t> again(to.size(), kGuardByte);
    EXPECT_EQ(copy_short_finding(again.data() + at, run, length, is_control), marks(is_control))
        << "length " << length;
  }
}

// copy_short takes runs past the short ones too, through memcpy.
TEST(ShortCopyTest, CopyShortCopiesRunsOfAnyLength) {
  std::mt19937 random(17);
  for (int round = 0; round < 5000; ++round) {
    const std::size_t length = random() % 300;
    std::vector<std::uint8_t> from(length);
    std::generate(from.begin(), from.end(), [&] { return static_cast<std::uint8_t>(random()); });
    std::vector<std::uint8_t> to(length + 2 * kGuard, kGuardByte);
    copy_short(to.data() + kGuard, from.data(), length);
    std::vector<std::uint8_t> expected(to.size(), kGuardByte);
    std::copy(from.begin(), from.end(), expected.begin() + kGuard);
    EXPECT_EQ(to, expected) << "length " << length;
  }
}

}  // namespace
}  // namespace routecut

// Copying a short run of bytes in a few fixed-size moves, in line: the lines
// that are written and shown are mostly a few tens of bytes, for which a call
// of memcpy costs more than the copy.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "strings/byte_runs.h"

namespace routecut {

// The longest run that copy_short_finding takes.
inline constexpr std::size_t kLongestShortCopy = 2 * sizeof(ByteBlock);

// Copies `length` bytes, at most kLongestShortCopy, and tells whether
// `is_stop` (as for length_before) marks any of them. Two pieces of a fixed
// size cover the run, one from its start and one up to its end, overlapping
// where the run is shorter than both; the block that is searched holds only
// bytes of the run.
template <typename IsStop>
bool copy_short_finding(std::uint8_t* to, const std::uint8_t* from, std::size_t length,
                        IsStop is_stop) {
  if (length >= sizeof(ByteBlock)) {
    ByteBlock first;
    ByteBlock last;
    std::memcpy(&first, from, sizeof first);
    std::memcpy(&last, from + length - sizeof last, sizeof last);
    std::memcpy(to, &first, sizeof first);
    std::memcpy(to + length - sizeof last, &last, sizeof last);
    return (marks_of(first, is_stop) | marks_of(last, is_stop)) != 0;
  }
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  if (length >= sizeof first) {
    std::memcpy(&first, from, sizeof first);
    std::memcpy(&last, from + length - sizeof last, sizeof last);
    std::memcpy(to, &first, sizeof first);
    std::memcpy(to + length - sizeof last, &last, sizeof last);
  } else if (length >= sizeof(std::uint32_t)) {
    std::uint32_t head = 0;
    std::uint32_t tail = 0;
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + length - sizeof tail, sizeof tail);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + length - sizeof tail, &tail, sizeof tail);
    first = head | (std::uint64_t{tail} << 32U);
    last = first;
  } else if (length > 0) {
    // The first, the middle and the last byte cover a run of one to three.
    const std::uint8_t head = from[0];
    const std::uint8_t middle = from[length / 2];
    const std::uint8_t tail = from[length - 1];
    to[0] = head;
    to[length / 2] = middle;
    to[length - 1] = tail;
    first = (std::uint64_t{head} | (std::uint64_t{middle} << 8U) | (std::uint64_t{tail} << 16U) |
             (std::uint64_t{tail} << 24U)) *
            0x0000'0001'0000'0001ULL;
    last = first;
  } else {
    return false;
  }
  const auto block = std::bit_cast<ByteBlock>(std::array<std::uint64_t, 2>{first, last});
  return marks_of(block, is_stop) != 0;
}

// Copies `length` bytes: in line up to kLongestShortCopy, through memcpy past it.
inline void copy_short(std::uint8_t* to, const std::uint8_t* from, std::size_t length) {
  if (length > kLongestShortCopy) {
    std::memcpy(to, from, length);
    return;
  }
  (void)copy_short_finding(to, from, length, [](const ByteBlock&) { return ByteBlock{}; });
}

}  // namespace routecut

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

// The longest run that copy_short copies in line and short_run_marked takes.
inline constexpr std::size_t kLongestShortCopy = 2 * sizeof(ByteBlock);

// Copies a run of one to two pieces' length in two pieces, one from its start
// and one up to its end, that overlap where the run is shorter than both.
template <typename Piece>
[[gnu::always_inline]] inline void copy_in_two_pieces(std::uint8_t* to, const std::uint8_t* from,
                                                      std::size_t length) {
  Piece first;
  Piece last;
  std::memcpy(&first, from, sizeof first);
  std::memcpy(&last, from + length - sizeof last, sizeof last);
  std::memcpy(to, &first, sizeof first);
  std::memcpy(to + length - sizeof last, &last, sizeof last);
}

// Copies `length` bytes: up to kLongestShortCopy in line, in pieces of a fixed
// size; through memcpy past it.
[[gnu::always_inline]] inline void copy_short(std::uint8_t* to, const std::uint8_t* from,
                                              std::size_t length) {
  if (length > kLongestShortCopy) {
    std::memcpy(to, from, length);
  } else if (length >= sizeof(ByteBlock)) {
    copy_in_two_pieces<ByteBlock>(to, from, length);
  } else if (length >= sizeof(std::uint64_t)) {
    copy_in_two_pieces<std::uint64_t>(to, from, length);
  } else if (length >= sizeof(std::uint32_t)) {
    copy_in_two_pieces<std::uint32_t>(to, from, length);
  } else if (length > 0) {
    // The first, the middle and the last byte cover a run of one to three.
    const std::uint8_t first = from[0];
    const std::uint8_t middle = from[length / 2];
    const std::uint8_t last = from[length - 1];
    to[0] = first;
    to[length / 2] = middle;
    to[length - 1] = last;
  }
}

// Whether `is_stop` (as for length_before) marks any of `length` bytes, at
// most kLongestShortCopy, read in place and never past them: in two pieces,
// one from the run's start and one up to its end. A run shorter than eight
// bytes is searched in a block that holds it and, past it, its first byte
// again.
template <typename IsStop>
[[gnu::always_inline]] inline bool short_run_marked(const std::uint8_t* from, std::size_t length,
                                                    IsStop is_stop) {
  if (length >= sizeof(ByteBlock)) {
    ByteBlock first;
    ByteBlock last;
    std::memcpy(&first, from, sizeof first);
    std::memcpy(&last, from + length - sizeof last, sizeof last);
    return (marks_of(first, is_stop) | marks_of(last, is_stop)) != 0;
  }
  if (length >= sizeof(std::uint64_t)) {
    std::array<std::uint64_t, 2> pieces{};
    std::memcpy(pieces.data(), from, sizeof(std::uint64_t));
    std::memcpy(pieces.data() + 1, from + length - sizeof(std::uint64_t), sizeof(std::uint64_t));
    return marks_of(std::bit_cast<ByteBlock>(pieces), is_stop) != 0;
  }
  if (length == 0) return false;
  std::array<std::uint8_t, sizeof(ByteBlock)> held{};
  held.fill(from[0]);
  copy_short(held.data(), from, length);
  return marks_of(std::bit_cast<ByteBlock>(held), is_stop) != 0;
}

}  // namespace routecut

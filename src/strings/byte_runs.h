// Finding the end of a run of ordinary bytes many bytes at a time: the scans
// of table items and of console text spend most of their time in such runs.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace routecut {

// Sixteen bytes compared at once; a comparison gives a block whose bytes are
// all ones where it holds.
using ByteBlock = std::uint8_t __attribute__((vector_size(16)));

// The marks that `is_stop` gives a block, one bit a byte, the first byte
// lowest. Given a ByteBlock, `is_stop` gives the block of its marks.
template <typename IsStop>
unsigned marks_of(const ByteBlock& block, IsStop is_stop) {
  static_assert(std::endian::native == std::endian::little, "the first byte is the lowest");
#if defined(__SSE2__)
  // The top bit of each of its marks.
  return static_cast<unsigned>(_mm_movemask_epi8(std::bit_cast<__m128i>(is_stop(block))));
#else
  const auto marks = std::bit_cast<std::array<std::uint8_t, sizeof(ByteBlock)> >(is_stop(block));
  unsigned bits = 0;
  for (std::size_t i = 0; i < marks.size(); ++i) bits |= (marks[i] & 1U) << i;
  return bits;
#endif
}

// The position in a block of its first byte that `is_stop` marks, or the
// block's size when it marks none.
template <typename IsStop>
std::size_t first_mark(const ByteBlock& block, IsStop is_stop) {
  return static_cast<std::size_t>(std::countr_zero(marks_of(block, is_stop) | 0x10000U));
}

// The number of bytes from `bytes` on before the first one that `is_stop`
// marks, or `available` when none does.
template <typename IsStop>
std::size_t length_before(const std::uint8_t* bytes, std::size_t available, IsStop is_stop) {
  std::size_t at = 0;
  // Two blocks a turn: most runs (a table line, say) are several blocks long.
  for (; at + 2 * sizeof(ByteBlock) <= available; at += 2 * sizeof(ByteBlock)) {
    ByteBlock first;
    ByteBlock second;
    std::memcpy(&first, bytes + at, sizeof first);
    std::memcpy(&second, bytes + at + sizeof first, sizeof second);
    const unsigned marks = marks_of(first, is_stop) | (marks_of(second, is_stop) << 16);
    if (marks != 0) return at + static_cast<std::size_t>(std::countr_zero(marks));
  }
  if (at + sizeof(ByteBlock) <= available) {
    ByteBlock block;
    std::memcpy(&block, bytes + at, sizeof block);
    const std::size_t mark = first_mark(block, is_stop);
    if (mark < sizeof(ByteBlock)) return at + mark;
    at += sizeof(ByteBlock);
  }
  if (at == available) return at;
  // The last few bytes, in a block of their own; the marks past them do not count.
  ByteBlock tail{};
  std::memcpy(&tail, bytes + at, available - at);
  return std::min(available, at + first_mark(tail, is_stop));
}

}  // namespace routecut

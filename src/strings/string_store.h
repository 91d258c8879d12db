// The one bounded store in which every string value lives.
//
// Values are kept end to end in a fixed arena and found through descriptors,
// so the arena can be compacted: when a request does not fit behind the last
// value, the live values slide down over the space of released ones, and only
// when the live bytes and the request together exceed the capacity is the
// request refused with "Out of string space". Live bytes are counted per
// value: a value that shares the bytes of another (a part of a variable's
// value, see string_value.h) is counted as the copy it stands for, so the store
// refuses exactly the requests that copying every value would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace routecut {

// The size of the store when the system grants the full data region.
inline constexpr std::size_t kFullStringStoreBytes = 60304;
// The longest string value.
inline constexpr std::int16_t kMaxStringLength = 32767;
// The most intermediate values one expression may hold at a time.
inline constexpr int kMaxIntermediateValues = 20;

class StringStore {
 public:
  using Slot = std::uint32_t;
  // The slot of every empty value: it takes no space.
  static constexpr Slot kEmptySlot = 0;

  explicit StringStore(std::size_t capacity = kFullStringStoreBytes);
  StringStore(const StringStore&) = delete;
  StringStore& operator=(const StringStore&) = delete;

  // Space for a value of `length` bytes (0 to 32767); raises 14 when the live
  // values leave no room even after compaction.
  Slot allocate(std::size_t length) {
    reserve(length);
    return place(length);
  }

  void release(Slot slot) {
    if (slot == kEmptySlot) return;
    Descriptor& d = descriptors_[slot];
    free_bytes_ += d.length;
    // The space comes back at the next compaction.
    d = {free_head_, 0};
    free_head_ = slot;
  }

  // Raises 14 when a new value of `length` bytes would not fit beside the live ones.
  void require_room(std::size_t length) const {
    // An empty value always fits: the free bytes are never fewer than none.
    if (length > free_bytes_) [[unlikely]]
      refuse_space();
  }
  // Counts `length` bytes as live without placing them, or takes them back.
  void reserve(std::size_t length) {
    require_room(length);
    free_bytes_ -= length;
  }
  void unreserve(std::size_t length) { free_bytes_ += length; }

  // The slot keeps only `length` of its bytes from `offset` on; the others are
  // released. Gives the slot, or kEmptySlot when nothing is kept.
  Slot keep_part(Slot slot, std::size_t offset, std::size_t length) {
    if (length == 0) {
      release(slot);
      return kEmptySlot;
    }
    Descriptor& d = descriptors_[slot];
    free_bytes_ += d.length - length;
    // The space given up comes back at the next compaction.
    d = {static_cast<std::uint32_t>(d.offset + offset), static_cast<std::uint32_t>(length)};
    return slot;
  }

  [[nodiscard]] std::string_view view(Slot slot) const {
    const Descriptor& d = descriptors_[slot];
    return {reinterpret_cast<const char*>(arena_.get()) + d.offset, d.length};
  }
  [[nodiscard]] std::span<std::uint8_t> bytes(Slot slot) {
    const Descriptor& d = descriptors_[slot];
    return {arena_.get() + d.offset, d.length};
  }

  // Space for a value that exists outside variables, counted as such: raises
  // 16 for the 21st, before it would raise 14 for want of space.
  Slot allocate_intermediate(std::size_t length) {
    if (intermediates_ == kMaxIntermediateValues) refuse_intermediate();
    const Slot slot = allocate(length);
    ++intermediates_;
    return slot;
  }
  // Releases a value that exists outside variables.
  void release_intermediate(Slot slot) {
    release(slot);
    --intermediates_;
  }
  // Raises what making an intermediate value of `length` bytes would raise now:
  // 16 for the 21st, else 14 when it does not fit.
  void require_intermediate_room(std::size_t length) const {
    if (intermediates_ == kMaxIntermediateValues) refuse_intermediate();
    require_room(length);
  }
  // Counts an intermediate value of `length` bytes that has no space of its own.
  void reserve_intermediate(std::size_t length) {
    require_intermediate_room(length);
    free_bytes_ -= length;
    ++intermediates_;
  }
  void unreserve_intermediate(std::size_t length) {
    free_bytes_ += length;
    --intermediates_;
  }
  // A value outside variables becomes a variable's.
  void remove_intermediate() { --intermediates_; }

  // Whether a new intermediate value of `length` bytes would be made now
  // without an error.
  [[nodiscard]] bool intermediate_fits(std::size_t length) const {
    return intermediates_ < kMaxIntermediateValues && length <= free_bytes_;
  }

  [[nodiscard]] std::size_t live_bytes() const { return capacity_ - free_bytes_; }
  [[nodiscard]] int intermediates() const { return intermediates_; }

 private:
  // Where a value lies in the arena. A free slot has length 0 and holds in
  // `offset` the next free slot, or kEmptySlot at the end of the free list.
  struct Descriptor {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
  };

  [[noreturn]] static void refuse_intermediate();
  [[noreturn]] static void refuse_space();

  // A slot for `length` bytes already counted as live.
  Slot place(std::size_t length) {
    if (length == 0) return kEmptySlot;
    // Live values all lie below the top, so room behind it is room enough.
    if (top_ + length > capacity_ || free_head_ == kEmptySlot) [[unlikely]] {
      return place_making_room(length);
    }
    const Slot slot = free_head_;
    free_head_ = descriptors_[slot].offset;
    descriptors_[slot] = {static_cast<std::uint32_t>(top_), static_cast<std::uint32_t>(length)};
    top_ += length;
    return slot;
  }
  // place, once the space behind the top or the free slots have run out:
  // compacts the arena or adds a slot first.
  Slot place_making_room(std::size_t length);
  void compact();

  // Not cleared when made: only the bytes of live values mean anything, and a
  // short table then never touches most of its pages.
  std::unique_ptr<std::uint8_t[]> arena_;
  std::size_t capacity_;  // the arena's size, kept at hand for the room tests
  std::vector<Descriptor> descriptors_;
  std::vector<Descriptor*> compaction_order_;  // kept to spare an allocation per compaction
  Slot free_head_ = kEmptySlot;
  std::size_t top_ = 0;
  // The capacity less the live bytes, which the room tests compare a request with.
  std::size_t free_bytes_;
  int intermediates_ = 0;
};

}  // namespace routecut

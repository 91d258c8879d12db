/*
 * Holds the store's slower paths: raising its two errors, adding descriptors and compacting the
 * arena when the inline placement runs out of either.
 */
#include "strings/string_store.h"

#include <algorithm>
#include <cstring>

#include "errors/run_time_error.h"

namespace routecut {

// The one initial descriptor is the empty slot, which is never handed out.
StringStore::StringStore(std::size_t capacity)
    : arena_(std::make_unique_for_overwrite<std::uint8_t[]>(capacity)),
      capacity_(capacity),
      descriptors_(1),
      free_bytes_(capacity) {}

void StringStore::refuse_intermediate() {
  raise_error(error::kStringFormulaTooComplex);
}

void StringStore::refuse_space() {
  raise_error(error::kOutOfStringSpace);
}

StringStore::Slot StringStore::place_making_room(std::size_t length) {
  // The length is already counted as live, so after compaction it is sure to fit.
  if (top_ + length > capacity_) compact();
  if (free_head_ == kEmptySlot) {
    free_head_ = static_cast<Slot>(descriptors_.size());
    descriptors_.push_back({kEmptySlot, 0});
  }
  return place(length);
}

void StringStore::compact() {
  compaction_order_.clear();
  for (Descriptor& d : descriptors_) {
    if (d.length > 0) compaction_order_.push_back(&d);
  }
  // Moving the lowest value first means that a slide down overwrites only released space or bytes
  // already moved.
  std::sort(compaction_order_.begin(), compaction_order_.end(),
            [](const Descriptor* a, const Descriptor* b) { return a->offset < b->offset; });
  std::size_t next = 0;
  for (Descriptor* d : compaction_order_) {
    if (d->offset != next) std::memmove(arena_.get() + next, arena_.get() + d->offset, d->length);
    d->offset = static_cast<std::uint32_t>(next);
    next += d->length;
  }
  top_ = next;
}

}  // namespace routecut

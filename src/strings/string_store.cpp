#include "strings/string_store.h"

#include <algorithm>
#include <cstring>

#include "errors/run_time_error.h"

namespace routecut {

StringStore::StringStore(std::size_t capacity) : arena_(capacity), descriptors_(1) {
  descriptors_[kEmptySlot].live = true;
}

StringStore::Slot StringStore::allocate(std::size_t length) {
  if (length == 0) return kEmptySlot;
  if (live_bytes_ + length > arena_.size()) raise_error(error::kOutOfStringSpace);
  if (top_ + length > arena_.size()) compact();

  Slot slot = 0;
  if (free_slots_.empty()) {
    slot = static_cast<Slot>(descriptors_.size());
    descriptors_.emplace_back();
  } else {
    slot = free_slots_.back();
    free_slots_.pop_back();
  }
  descriptors_[slot] = {static_cast<std::uint32_t>(top_), static_cast<std::uint32_t>(length), true};
  top_ += length;
  live_bytes_ += length;
  return slot;
}

void StringStore::release(Slot slot) {
  if (slot == kEmptySlot) return;
  Descriptor& d = descriptors_[slot];
  live_bytes_ -= d.length;
  // Space at the top comes back at once; any other space at the next compaction.
  if (d.offset + d.length == top_) top_ = d.offset;
  d.live = false;
  free_slots_.push_back(slot);
}

void StringStore::compact() {
  std::vector<Descriptor*> live;
  for (Descriptor& d : descriptors_) {
    if (d.live && d.length > 0) live.push_back(&d);
  }
  std::sort(live.begin(), live.end(),
            [](const Descriptor* a, const Descriptor* b) { return a->offset < b->offset; });
  std::size_t next = 0;
  for (Descriptor* d : live) {
    if (d->offset != next) std::memmove(arena_.data() + next, arena_.data() + d->offset, d->length);
    d->offset = static_cast<std::uint32_t>(next);
    next += d->length;
  }
  top_ = next;
}

void StringStore::add_intermediate() {
  if (intermediates_ == kMaxIntermediateValues) raise_error(error::kStringFormulaTooComplex);
  ++intermediates_;
}

}  // namespace routecut

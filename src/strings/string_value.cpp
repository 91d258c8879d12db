#include "strings/string_value.h"

#include <cstring>
#include <utility>

namespace routecut {

StringValue::StringValue(const StringVariable& source, std::size_t offset, std::size_t length)
    : store_(&source.store()) {
  store_->reserve_intermediate(length);
  // An empty part is simply the empty value: it shows nothing of the variable.
  if (length == 0) return;
  source_ = &source;
  offset_ = offset;
  length_ = length;
  ++source.parts_;
}

StringValue::StringValue(StringValue&& other) noexcept
    : store_(other.store_),
      slot_(std::exchange(other.slot_, StringStore::kEmptySlot)),
      source_(std::exchange(other.source_, nullptr)),
      offset_(other.offset_),
      length_(other.length_),
      owns_bytes_(std::exchange(other.owns_bytes_, false)) {}

StringValue StringValue::part(std::size_t offset, std::size_t length) && {
  if (source_ != nullptr) {
    // A part of the same variable, counted while this one still exists.
    StringValue result(*source_, offset_ + offset, length);
    release();
    owns_bytes_ = false;
    return result;
  }
  // The copy would be made while this value still exists; its space is cut down instead.
  store_->require_intermediate_room(length);
  slot_ = store_->keep_part(slot_, offset, length);
  return std::move(*this);
}

void StringValue::release() {
  if (source_ != nullptr) {
    store_->unreserve_intermediate(length_);
    --source_->parts_;
  } else {
    store_->release_intermediate(slot_);
  }
}

void StringValue::take_own_copy() {
  // Its bytes were counted when it was made, so placing them cannot fail.
  store_->unreserve(length_);
  slot_ = store_->allocate(length_);
  // The variable's bytes are looked up after the allocation, which may move them.
  std::memcpy(store_->bytes(slot_).data(), source_->view().data() + offset_, length_);
  --source_->parts_;
  source_ = nullptr;
}

StringValue StringOperand::part(std::size_t offset, std::size_t length) {
  if (variable_ != nullptr) return {*variable_, offset, length};
  assert(value_ != nullptr);
  StringValue result = std::move(*value_).part(offset, length);
  value_ = nullptr;
  return result;
}

void StringOperand::release_value() {
  // Destroying the value in place releases it; the moved-from shell left
  // behind is what the caller's temporary destroys later.
  StringValue spent(std::move(*value_));
}

}  // namespace routecut

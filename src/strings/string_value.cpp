#include "strings/string_value.h"

#include <algorithm>
#include <utility>

namespace routecut {

StringValue::StringValue(StringStore& store, std::string_view text)
    : StringValue(store, text.size()) {
  std::copy(text.begin(), text.end(), bytes().begin());
}

StringValue::StringValue(StringValue&& other) noexcept
    : store_(other.store_), slot_(other.slot_), held_(std::exchange(other.held_, false)) {
  other.slot_ = StringStore::kEmptySlot;
}

void StringOperand::release_value() {
  // Destroying the value in place releases it; the moved-from shell left
  // behind is what the caller's temporary destroys later.
  StringValue spent(std::move(*value_));
}

}  // namespace routecut

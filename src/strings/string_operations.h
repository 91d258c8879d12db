// The string operations: the only means by which the program handles text.
//
// Lengths, counts and positions are 16-bit signed integers; positions count
// from 1. Each operation that makes a value returns a new intermediate value
// and consumes its intermediate operands.
#pragma once

#include <cassert>
#include <compare>
#include <cstdint>
#include <string_view>

#include "strings/string_value.h"

namespace routecut {

[[nodiscard]] std::int16_t string_length(const StringOperand& s);
// string_left, string_mid and string_rtrim give a part of their operand. On a
// fixed text they give that part as a fixed text, by the same rules and with
// the same errors, and make no string value.
[[nodiscard]] std::string_view string_left(std::string_view s, std::int16_t n);
[[nodiscard]] std::string_view string_mid(std::string_view s, std::int16_t start, std::int16_t n);
[[nodiscard]] std::string_view string_rtrim(std::string_view s);
[[nodiscard]] StringValue string_left(StringOperand s, std::int16_t n);
[[nodiscard]] StringValue string_mid(StringOperand s, std::int16_t start, std::int16_t n);
[[nodiscard]] std::int16_t string_find(std::int16_t start, StringOperand text,
                                       StringOperand pattern);
[[nodiscard]] StringValue string_rtrim(StringOperand s);
[[nodiscard]] StringValue string_concat(StringOperand a, StringOperand b);
[[nodiscard]] std::strong_ordering string_compare(StringOperand a, StringOperand b);

// The value of every item read from the table is assigned, so assignment is
// compiled into its callers.
inline void string_assign(StringVariable& variable, StringValue&& value) {
  StringStore& store = *variable.store_;
  if (value.source_ == &variable) {
    // A part of the variable's own value: its space is cut down in place.
    store.unreserve(value.length_);
    --variable.parts_;
    variable.slot_ = store.keep_part(variable.slot_, value.offset_, value.length_);
  } else {
    if (value.source_ != nullptr) value.take_own_copy();
    store.release(variable.slot_);
    variable.slot_ = value.slot_;
  }
  assert(variable.parts_ == 0);
  value.owns_bytes_ = false;
  value.slot_ = StringStore::kEmptySlot;
  store.remove_intermediate();
}

void string_assign(StringVariable& variable, const StringVariable& other);

// string_assign_fitting_part of a part that does not fit after all: raises
// what string_assign would raise for it, or refuses as a fault of the caller
// a part stored over a variable whose bytes other values still show.
[[noreturn, gnu::noinline, gnu::cold]] void refuse_unfitting_part(const StringStore& store,
                                                                  bool shown_elsewhere,
                                                                  std::size_t length);

// Stores into the variable the part of its own value that `shown` (looked up
// since the store last changed) shows, as
// string_assign(variable, StringOperand(variable).part(shown)) does, for a part
// known to fit: when the variable's value was itself cut from its own value
// and nothing was made since, the room and the count of values that cut needed
// are there for any part no longer. Making the part and storing it counts
// nothing in the end, so it is neither made nor counted. What that takes is
// checked all the same, at the cost of a few compares: the room test and the
// count raise the errors string_assign would raise, and no other value may
// show the variable's bytes.
inline void string_assign_fitting_part(StringVariable& variable, std::string_view shown) {
  StringStore& store = *variable.store_;
  if (variable.parts_ != 0) [[unlikely]]
    refuse_unfitting_part(store, true, shown.size());
  if (!store.intermediate_fits(shown.size())) [[unlikely]]
    refuse_unfitting_part(store, false, shown.size());
  const std::string_view whole = variable.view();
  variable.slot_ = store.keep_part(
      variable.slot_, static_cast<std::size_t>(shown.data() - whole.data()), shown.size());
}

}  // namespace routecut

// String values, string variables and the operands of string operations.
//
// A StringValue is an intermediate result: it exists outside any variable,
// counts against the limit of 20 such values, and gives its space back when
// an operation consumes it or it is destroyed. A StringVariable holds a value
// of its own for as long as it lives. Fixed texts of the program are plain
// string_views and never live in the store.
//
// A value cut from another (its left part, its middle, its trimmed text) is
// counted in the store as the copy it stands for, but is not copied: cut from
// an intermediate value, that value's space is cut down in place; cut from a
// variable, it shows the variable's bytes until it is stored, and becomes the
// variable's new value in place when stored back into the same variable. A
// variable must not be assigned while a part of it is still unstored.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "strings/string_store.h"

namespace routecut {

class StringVariable;

class StringValue {
 public:
  // A new intermediate value of `length` bytes (contents to be filled in).
  StringValue(StringStore& store, std::size_t length)
      : store_(&store), slot_(store.allocate_intermediate(length)) {}
  // A new intermediate value holding a copy of `text`, which must lie outside
  // the store (a buffer, a fixed text).
  StringValue(StringStore& store, std::string_view text);
  // The value of `length` bytes of the variable's value from `offset` on.
  StringValue(const StringVariable& source, std::size_t offset, std::size_t length);
  StringValue(StringValue&& other) noexcept;
  StringValue(const StringValue&) = delete;
  StringValue& operator=(const StringValue&) = delete;
  StringValue& operator=(StringValue&&) = delete;
  ~StringValue() {
    if (owns_bytes_) release();
  }

  [[nodiscard]] std::string_view view() const;
  // The bytes of a new value, to fill in; never those of a part of a variable.
  [[nodiscard]] std::span<std::uint8_t> bytes() {
    assert(source_ == nullptr);
    return store_->bytes(slot_);
  }
  [[nodiscard]] StringStore& store() const { return *store_; }

  // The value of `length` of this value's bytes from `offset` on; consumes this value.
  [[nodiscard]] StringValue part(std::size_t offset, std::size_t length) &&;

 private:
  friend void string_assign(StringVariable& variable, StringValue&& value);

  void release();
  // A part of a variable gets space and bytes of its own.
  void take_own_copy();

  StringStore* store_;
  StringStore::Slot slot_ = StringStore::kEmptySlot;  // own space; none for a part of a variable
  const StringVariable* source_ = nullptr;            // the variable it is a part of
  std::size_t offset_ = 0;                            // where in the variable's value
  std::size_t length_ = 0;                            // the length of a part of a variable
  bool owns_bytes_ = true;  // false once moved from or taken by a variable
};

class StringVariable {
 public:
  explicit StringVariable(StringStore& store) : store_(&store) {}
  StringVariable(const StringVariable&) = delete;
  StringVariable& operator=(const StringVariable&) = delete;
  ~StringVariable() {
    assert(parts_ == 0);
    store_->release(slot_);
  }

  [[nodiscard]] std::string_view view() const { return store_->view(slot_); }
  [[nodiscard]] StringStore& store() const { return *store_; }

 private:
  friend class StringValue;
  friend void string_assign(StringVariable& variable, StringValue&& value);
  friend void string_assign(StringVariable& variable, const StringVariable& other);
  friend void string_assign_fitting_part(StringVariable& variable, std::string_view shown);

  StringStore* store_;
  StringStore::Slot slot_ = StringStore::kEmptySlot;
  mutable int parts_ = 0;  // unstored values that show this variable's bytes
};

// Every item read from a table is made this way, so it is compiled into its callers.
inline StringValue::StringValue(StringStore& store, std::string_view text)
    : StringValue(store, text.size()) {
  if (!text.empty()) std::memcpy(bytes().data(), text.data(), text.size());
}

inline std::string_view StringValue::view() const {
  if (source_ != nullptr) return {source_->view().data() + offset_, length_};
  return store_->view(slot_);
}

// What a string operation reads: a variable, an intermediate value (which the
// operation consumes) or a fixed text. Its bytes are looked up afresh each
// time, since making a new value may move the values of the store.
class StringOperand {
 public:
  // NOLINTBEGIN(google-explicit-constructor): operands convert implicitly, as in an expression.
  StringOperand(const StringVariable& variable) : store_(&variable.store()), variable_(&variable) {}
  StringOperand(StringValue&& value) : store_(&value.store()), value_(&value) {}
  StringOperand(std::string_view fixed) : fixed_(fixed) {}
  StringOperand(const char* fixed) : fixed_(fixed) {}
  // NOLINTEND(google-explicit-constructor)

  [[nodiscard]] std::string_view view() const {
    if (variable_ != nullptr) return variable_->view();
    if (value_ != nullptr) return value_->view();
    return fixed_;
  }
  [[nodiscard]] std::size_t length() const { return view().size(); }
  [[nodiscard]] StringStore* store() const { return store_; }
  // The value of `length` of the operand's bytes from `offset` on; consumes
  // an intermediate operand. The operand must live in a store.
  [[nodiscard]] StringValue part(std::size_t offset, std::size_t length);
  // The same, for the part of the operand's text that `shown`, a part of that
  // text looked up since the store last changed, shows.
  [[nodiscard]] StringValue part(std::string_view shown) {
    return part(static_cast<std::size_t>(shown.data() - view().data()), shown.size());
  }
  // Releases an intermediate operand once the operation has used it.
  void consume() {
    if (value_ != nullptr) release_value();
  }

 private:
  void release_value();

  StringStore* store_ = nullptr;
  const StringVariable* variable_ = nullptr;
  StringValue* value_ = nullptr;
  std::string_view fixed_;
};

}  // namespace routecut

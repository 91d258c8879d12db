// String values, string variables and the operands of string operations.
//
// A StringValue is an intermediate result: it exists outside any variable,
// counts against the limit of 20 such values, and gives its space back when
// an operation consumes it or it is destroyed. A StringVariable holds a value
// of its own for as long as it lives. Fixed texts of the program are plain
// string_views and never live in the store.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "strings/string_store.h"

namespace routecut {

class StringValue {
 public:
  // A new intermediate value of `length` bytes (contents to be filled in).
  StringValue(StringStore& store, std::size_t length)
      : store_(&store), slot_(store.allocate_intermediate(length)) {}
  // A new intermediate value holding a copy of `text`, which must lie outside
  // the store (a buffer, a fixed text).
  StringValue(StringStore& store, std::string_view text);
  StringValue(StringValue&& other) noexcept;
  StringValue(const StringValue&) = delete;
  StringValue& operator=(const StringValue&) = delete;
  StringValue& operator=(StringValue&&) = delete;
  ~StringValue() {
    if (held_) store_->release_intermediate(slot_);
  }

  [[nodiscard]] std::string_view view() const { return store_->view(slot_); }
  [[nodiscard]] std::span<std::uint8_t> bytes() { return store_->bytes(slot_); }
  [[nodiscard]] StringStore& store() const { return *store_; }

 private:
  friend void string_assign(class StringVariable& variable, StringValue&& value);

  StringStore* store_;
  StringStore::Slot slot_;
  bool held_ = true;  // false once moved from or taken by a variable
};

class StringVariable {
 public:
  explicit StringVariable(StringStore& store) : store_(&store) {}
  StringVariable(const StringVariable&) = delete;
  StringVariable& operator=(const StringVariable&) = delete;
  ~StringVariable() { store_->release(slot_); }

  [[nodiscard]] std::string_view view() const { return store_->view(slot_); }
  [[nodiscard]] StringStore& store() const { return *store_; }

 private:
  friend void string_assign(StringVariable& variable, StringValue&& value);
  friend void string_assign(StringVariable& variable, const StringVariable& other);

  StringStore* store_;
  StringStore::Slot slot_ = StringStore::kEmptySlot;
};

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

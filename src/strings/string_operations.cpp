/*
 * Cuts, searches, joins, compares and assigns strings whose positions are counted from 1 in 16-bit
 * integers. The cuts work in two layers: the overloads on plain views check the arguments and pick
 * the bytes, and those on operands hand the picked view to the operand's part(). Search, join and
 * compare read both operands through views and consume them only after the last use of those
 * views.
 */
#include "strings/string_operations.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "errors/run_time_error.h"

namespace routecut {
namespace {

// The store that a result goes to: that of the first operand that lives in one.
StringStore& result_store(const StringOperand& a, const StringOperand& b) {
  // At least one operand must live in a store: when the first has none, the second's is
  // dereferenced unchecked.
  return a.store() != nullptr ? *a.store() : *b.store();
}

}  // namespace

std::int16_t string_length(const StringOperand& s) {
  return static_cast<std::int16_t>(s.length());
}

std::string_view string_left(std::string_view s, std::int16_t n) {
  if (n < 0) raise_error(error::kIllegalFunctionCall);
  // A count past the end is clipped by substr, so 5 of "ABC" gives "ABC".
  return s.substr(0, static_cast<std::size_t>(n));
}

std::string_view string_mid(std::string_view s, std::int16_t start, std::int16_t n) {
  if (n < 0 || start < 1) raise_error(error::kIllegalFunctionCall);
  const auto offset = static_cast<std::size_t>(start - 1);
  // substr throws when the offset is past the end, so such a start is answered here with an empty
  // view. In "ABCDE", start 2 and count 3 give offset 1 and "BCD"; start 6 gives nothing.
  if (offset >= s.size()) return s.substr(0, 0);
  return s.substr(offset, static_cast<std::size_t>(n));
}

std::string_view string_rtrim(std::string_view s) {
  const std::size_t last = s.find_last_not_of(' ');
  // Only spaces are cut, not tabs. An empty or all-blank string has no last other byte and gives
  // length 0.
  return s.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

// Never returns normally: if the room check is skipped or passes, the logic_error ends the call.
void refuse_unfitting_part(const StringStore& store, bool shown_elsewhere, std::size_t length) {
  if (!shown_elsewhere) store.require_intermediate_room(length);
  throw std::logic_error("a part stored over a value that other values show");
}

StringValue string_left(StringOperand s, std::int16_t n) {
  return s.part(string_left(s.view(), n));
}

StringValue string_mid(StringOperand s, std::int16_t start, std::int16_t n) {
  return s.part(string_mid(s.view(), start, n));
}

StringValue string_rtrim(StringOperand s) {
  return s.part(string_rtrim(s.view()));
}

std::int16_t string_find(std::int16_t start, StringOperand text, StringOperand pattern) {
  if (start < 1) raise_error(error::kIllegalFunctionCall);
  const std::string_view t = text.view();
  const std::string_view p = pattern.view();
  const auto from = static_cast<std::size_t>(start - 1);
  std::int16_t position = 0;
  // An empty text gives 0 even for an empty pattern. Otherwise an empty pattern is found at start
  // itself, as long as that lies within the text.
  if (!t.empty()) {
    if (p.empty()) {
      position = from < t.size() ? start : std::int16_t{0};
    } else if (from + p.size() <= t.size()) {
      // The result counts from the front of the text, not from start: "CA" in "ABCABC" from start
      // 2 is found at offset 2, so position 3.
      const std::size_t found = t.find(p, from);
      position =
          found == std::string_view::npos ? std::int16_t{0} : static_cast<std::int16_t>(found + 1);
    }
  }
  text.consume();
  pattern.consume();
  return position;
}

StringValue string_concat(StringOperand a, StringOperand b) {
  const std::size_t length = a.length() + b.length();
  if (length > static_cast<std::size_t>(kMaxStringLength)) raise_error(error::kIllegalFunctionCall);
  StringValue result(result_store(a, b), length);
  // The views are taken after the result is made, so they show where the operands' bytes lie once
  // that is done.
  const std::string_view first = a.view();
  const std::string_view second = b.view();
  std::memcpy(result.bytes().data(), first.data(), first.size());
  std::memcpy(result.bytes().data() + first.size(), second.data(), second.size());
  a.consume();
  b.consume();
  return result;
}

std::strong_ordering string_compare(StringOperand a, StringOperand b) {
  const std::string_view x = a.view();
  const std::string_view y = b.view();
  const std::size_t common = std::min(x.size(), y.size());
  // memcmp compares as unsigned bytes, which is the order wanted here.
  const int order = common == 0 ? 0 : std::memcmp(x.data(), y.data(), common);
  // When the common part is equal the shorter string is less: "AB" comes before "ABC", but "B"
  // after "ABC".
  std::strong_ordering result = order < 0   ? std::strong_ordering::less
                                : order > 0 ? std::strong_ordering::greater
                                            : x.size() <=> y.size();
  a.consume();
  b.consume();
  return result;
}

void string_assign(StringVariable& variable, const StringVariable& other) {
  // Assigning a variable to itself changes nothing, so no copy is made that would need room.
  if (&variable == &other) return;
  // The copy is made before the old value goes, as with any other value.
  string_assign(variable, StringValue(other, 0, other.view().size()));
}

}  // namespace routecut

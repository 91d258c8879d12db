#include "driver/reduce_item.h"

#include <algorithm>
#include <string_view>

#include "errors/break_check.h"
#include "strings/string_operations.h"

namespace routecut {
namespace {

// The network column starts at the fourth character, after the three status characters.
constexpr std::size_t kNetworkOffset = 3;

}  // namespace

// The reduction trims the item's end, keeps its text from the fourth
// character on, finds the first blank in that, keeps what lies before it and
// trims the end again. Only the first step can fail for want of string space:
// every later value is a part of the one before, so once the trimmed item fits
// beside the other values, each later one does. The first step is therefore
// made as the string operations make it, and the rest at once, as one part of
// the trimmed item; the last trim has nothing to take, since no blank comes
// before the first one.
//
// It runs once for every item of the table, so the string operations it
// calls are compiled into it.
[[gnu::flatten]] void reduce_item(StringVariable& current_item, std::int16_t& blank_position) {
  check_break();
  string_assign(current_item, string_rtrim(current_item));
  check_break();
  const std::string_view item = current_item.view();
  const std::size_t start = std::min(kNetworkOffset, item.size());
  const std::size_t blank = item.find(' ', start);
  const bool found = blank != std::string_view::npos;
  // The position of the blank in the text from the fourth character on, from 1.
  blank_position = found ? static_cast<std::int16_t>(blank - start + 1) : std::int16_t{0};
  const std::size_t end = found ? blank : item.size();
  string_assign(current_item, StringValue(current_item, start, end - start));
}

}  // namespace routecut

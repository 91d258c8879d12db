#include "driver/reduce_item.h"

#include <string_view>

#include "driver/checked_arithmetic.h"
#include "errors/break_check.h"
#include "strings/string_operations.h"

namespace routecut {
namespace {

constexpr std::int16_t kFirstKeptCharacter = 4;
constexpr std::int16_t kToTheEnd = 32767;
constexpr std::int16_t kSearchStart = 1;
constexpr const char* kBlank = " ";

}  // namespace

// The first step makes the trimmed item beside the item itself, and so may run
// out of string space. Each later step keeps a part of the value before it,
// which fits wherever the trimmed item did: those steps work on the trimmed
// item's text, which nothing moves meanwhile, and the item becomes what is
// left of it once, at the end.
//
// It runs once for every item of the table, so the string operations it
// calls are compiled into it.
[[gnu::flatten]] std::string_view reduce_item(StringVariable& current_item) {
  check_break();
  string_assign(current_item, string_rtrim(current_item));
  std::string_view item = current_item.view();
  check_break();
  item = string_mid(item, kFirstKeptCharacter, kToTheEnd);
  check_break();
  // The position of the first blank from the fourth character on, 0 when there is none.
  const std::int16_t position = string_find(kSearchStart, item, kBlank);
  check_break();
  if (position > 0) item = string_left(item, subtract_16(position, 1));
  check_break();
  item = string_rtrim(item);
  // The kept part is no longer than the trimmed item, made and stored with
  // nothing made since, so it fits.
  string_assign_fitting_part(current_item, item);
  // Cutting the item down in place moves none of its bytes.
  return item;
}

}  // namespace routecut

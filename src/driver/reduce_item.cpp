#include "driver/reduce_item.h"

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

// It runs once for every item of the table, so the string operations it
// calls are compiled into it.
[[gnu::flatten]] void reduce_item(StringVariable& current_item, std::int16_t& blank_position) {
  check_break();
  string_assign(current_item, string_rtrim(current_item));
  check_break();
  string_assign(current_item, string_mid(current_item, kFirstKeptCharacter, kToTheEnd));
  check_break();
  blank_position = string_find(kSearchStart, current_item, kBlank);
  check_break();
  if (blank_position > 0) {
    string_assign(current_item, string_left(current_item, subtract_16(blank_position, 1)));
  }
  check_break();
  string_assign(current_item, string_rtrim(current_item));
}

}  // namespace routecut

#include "files/item_value.h"

#include <algorithm>

namespace routecut {
namespace {

constexpr char kDoubleQuote = '"';
constexpr char kComma = ',';

// The first position from `at` on that is not a blank, a tab or a line feed.
std::size_t skip_spacing(std::string_view raw, std::size_t at) {
  while (at < raw.size() && (raw[at] == ' ' || raw[at] == '\t' || raw[at] == '\n')) ++at;
  return at;
}

}  // namespace

ItemValue extract_value(std::string_view raw) {
  ItemValue item;
  // Where the item ends: past its closing quote, at its comma, or the end.
  std::size_t after = 0;
  const std::size_t first = skip_spacing(raw, 0);
  if (first < raw.size() && raw[first] == kDoubleQuote) {
    item.start = first + 1;
    const std::size_t closing = raw.find(kDoubleQuote, item.start);
    item.length = (closing == std::string_view::npos ? raw.size() : closing) - item.start;
    after = closing == std::string_view::npos ? raw.size() : closing + 1;
  } else {
    item.start = first;
    after = std::min(raw.find(kComma, first), raw.size());
    std::size_t end = after;
    while (end > item.start && raw[end - 1] == ' ') --end;
    item.length = end - item.start;
  }
  item.next = skip_spacing(raw, after);
  item.nothing_follows = item.next == raw.size();
  return item;
}

}  // namespace routecut

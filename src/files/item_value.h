// Cutting the value of one item out of its raw text: the second stage of
// reading an item from a file, and what the prompt applies to a typed reply.
#pragma once

#include <cstddef>
#include <string_view>

namespace routecut {

struct ItemValue {
  std::size_t start = 0;        // where the value begins in the raw text
  std::size_t length = 0;       // how many bytes it holds
  std::size_t next = 0;         // the next significant byte after the item, or the end
  bool nothing_follows = true;  // only blanks, tabs and line feeds follow the item
};

// The raw text holds no NUL byte (the scan of a file drops them and a reply
// cannot hold one), so its end is its last byte. Blanks, tabs and line feeds before the item are
// skipped. A value that opens with a double quote runs to the next double quote (or the end),
// unchanged; any other runs to the first comma (or the end), less its trailing blanks.
[[nodiscard]] ItemValue extract_value(std::string_view raw);

}  // namespace routecut

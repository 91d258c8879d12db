// Cutting the value of one item out of its raw text: the second stage of
// reading an item from a file, and what the prompt applies to a typed reply.
#pragma once

#include <cstddef>
#include <optional>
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

// The length of the value of a raw text that the unquoted scan of a file gathered (it holds no
// comma, carriage return, line feed or NUL) when extract_value would give the raw text less its
// end blanks, which saves looking for a quote. That is so unless the raw text begins with a
// blank, a tab or a double quote; then it gives nothing and extract_value must decide.
[[nodiscard]] std::optional<std::size_t> plain_value_length(std::string_view raw);

}  // namespace routecut

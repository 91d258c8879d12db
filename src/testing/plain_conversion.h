// The conversion worked out the plain way, byte by byte by the reading rules
// and the reduction rule, for harnesses that check what a run did against it:
// the items of a table, what the prefix list and the screen must hold, and
// how far into the table each reading step of the driver reaches.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/run_time_error.h"

namespace routecut::testing {

// The driver's reading of a table, pass by pass: end test, item, end test, ...
struct PlainReading {
  // The values of the items, in order.
  std::vector<std::string> items;
  // The error that ends the reading early: 62 when only blanks are left,
  // 5 when a raw text does not fit a string value.
  std::optional<ErrorNumber> error;
  // For each step in the driver's order (end test, item, end test, ..., the
  // last end test or the item that failed): one past the furthest byte of the
  // table it asked for, so the step that first asks for byte k is the one
  // that reads the block holding it.
  std::vector<std::size_t> reach;
};

[[nodiscard]] PlainReading read_plainly(std::string_view table);

// What is kept of an item: from its fourth character up to the first blank.
[[nodiscard]] std::string reduce_plainly(std::string_view item);

// The prefix list of a table read to its end: each non-empty reduced item
// with CR LF.
[[nodiscard]] std::string plain_prefix_list(const PlainReading& reading);

}  // namespace routecut::testing

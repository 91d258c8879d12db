#include "files/item_value.h"

#include <gtest/gtest.h>

#include <string>

namespace routecut {
namespace {

TEST(ExtractValueTest, CutsTheValueAndFindsWhatFollows) {
  struct Case {
    std::string raw;
    std::string value;
    char next;  // the next significant byte after the item; 0 for the end
  };
  const Case cases[] = {
      {"", "", 0},
      {"   ", "", 0},
      {"abc", "abc", 0},
      {" \t\nabc  ", "abc", 0},
      {"ab \t  ", "ab \t", 0},  // only blanks are trimmed at the end
      {"AbC", "AbC", 0},        // letters keep their case
      {"a,b", "a", ','},
      {"a  , b", "a", ','},
      {"\"a, b\"", "a, b", 0},
      {"\"a, b\"  \t", "a, b", 0},
      {"\" x \"", " x ", 0},  // nothing inside the quotes is removed
      {"\"abc", "abc", 0},    // no closing quote: to the end
      {"\"ab\"cd", "ab", 'c'},
      {"\"ab\" ,x", "ab", ','},
      {"\t\"ab\"cd,e", "ab", 'c'},
      {"a\"b", "a\"b", 0},  // a quote that does not open the item is a byte
  };
  for (const Case& c : cases) {
    const ItemValue item = extract_value(c.raw);
    EXPECT_EQ(c.raw.substr(item.start, item.length), c.value) << c.raw;
    EXPECT_EQ(item.nothing_follows, c.next == 0) << c.raw;
    EXPECT_EQ(item.next < c.raw.size() ? c.raw[item.next] : 0, c.next) << c.raw;
  }
}

}  // namespace
}  // namespace routecut

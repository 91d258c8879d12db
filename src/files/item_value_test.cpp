#include "files/item_value.h"

#include <gtest/gtest.h>

#include <random>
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

// The shortcut must give what the general rule gives on every raw text that it
// takes, whatever its length or where its blanks, tabs and quotes stand.
TEST(ExtractValueTest, ThePlainValueIsTheValueOfEveryUnquotedRawText) {
  // What an unquoted scan can store, with the bytes that matter to the value often.
  constexpr std::string_view kCommon = "  \t\"\"ab\x01\xff";
  std::mt19937 random(20261224);
  // Mostly short texts, so that every mix of first bytes comes up; some long ones.
  std::uniform_int_distribution<std::size_t> short_length(0, 8);
  std::uniform_int_distribution<std::size_t> long_length(0, 300);
  std::uniform_int_distribution<int> any_byte(1, 255);
  std::uniform_int_distribution<std::size_t> common_byte(0, kCommon.size() - 1);
  std::size_t taken = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string raw(round % 4 == 0 ? long_length(random) : short_length(random), '\0');
    for (char& byte : raw) {
      do {
        byte =
            random() % 2 == 0 ? kCommon[common_byte(random)] : static_cast<char>(any_byte(random));
      } while (byte == ',' || byte == '\r' || byte == '\n');
    }
    const std::optional<std::size_t> plain = plain_value_length(raw);
    if (!plain) continue;
    ++taken;
    const ItemValue item = extract_value(raw);
    ASSERT_EQ(raw.substr(0, *plain), raw.substr(item.start, item.length)) << raw;
  }
  // Most texts begin with an ordinary byte, so the shortcut is not left untried.
  EXPECT_GT(taken, 5000U);
}

}  // namespace
}  // namespace routecut

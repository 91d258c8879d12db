#include "driver/reduce_item.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

#include "strings/string_operations.h"
#include "testing/error_of.h"

namespace routecut {
namespace {

struct Reduction {
  std::string item;
  std::string result;
};

TEST(ReduceItemTest, KeepsTheNetworkColumn) {
  const std::string tab = "\t";
  const Reduction cases[] = {
      {"*> 10.1.0.0/16    192.0.2.1    0 i", "10.1.0.0/16"},
      {"*  172.16.0.0/12  198.51.100.7  0 i", "172.16.0.0/12"},
      {"*>i192.168.10.0/24 203.0.113.5  0 i", "192.168.10.0/24"},
      {"*> 10.3.0.0/16", "10.3.0.0/16"},
      {"198.51.100.9  0 i", ".51.100.9"},  // a continuation line without its leading blanks
      {"Network         Next Hop", "work"},
      {"*> 10.2.0.0/16" + tab + "192.0.2.1 0 i", "10.2.0.0/16" + tab + "192.0.2.1"},
      {"", ""},
      {"*>", ""},
      {"*> ", ""},
      {"*>  10.5.0.0/16  192.0.2.1", ""},  // the network in column 5 is lost
      {"*> 10.4.0.0/16  192.0.2.1  0 {100", "10.4.0.0/16"},
      {"200} i", "}"},
      {"Table of routes", "le"},
      {"local view", "al"},
      {"*>    ", ""},     // only blanks after the fourth character
      {"ab    c  ", ""},  // a quoted item keeps blanks that the first trim removes at its end
      {"*>x10.0.0.0/8   ", "10.0.0.0/8"},
  };
  StringStore store;
  for (const Reduction& c : cases) {
    StringVariable item(store);
    string_assign(item, StringValue(store, c.item));
    const std::string_view given = reduce_item(item);
    EXPECT_EQ(item.view(), c.result) << "'" << c.item << "'";
    EXPECT_EQ(given, c.result) << "'" << c.item << "'";
    EXPECT_EQ(item.view().find(' '), std::string_view::npos);
  }
  EXPECT_EQ(store.intermediates(), 0);
}

// The trimmed item is made beside the item, so it needs room of its own; every
// later value is shorter and fits wherever the trimmed item did.
TEST(ReduceItemTest, RunsOutOfStringSpaceOnlyWhileTheItemIsTrimmed) {
  const std::string item = "*> 10.0.0.0/8 192.0.2.1    ";  // 27 bytes, 23 once trimmed
  struct Case {
    std::size_t capacity;
    ErrorNumber error;
  };
  const Case cases[] = {{50, 0}, {49, error::kOutOfStringSpace}};
  for (const Case& c : cases) {
    StringStore store(c.capacity);
    StringVariable current_item(store);
    string_assign(current_item, StringValue(store, item));
    EXPECT_EQ(error_of([&] { reduce_item(current_item); }), c.error) << c.capacity;
    EXPECT_EQ(current_item.view(), c.error == 0 ? "10.0.0.0/8" : item) << c.capacity;
    EXPECT_EQ(store.live_bytes(), current_item.view().size());
    EXPECT_EQ(store.intermediates(), 0);
  }
}

// The reduction by its plain composition of the string operations, each
// result stored into the variable before the next step.
void reduce_step_by_step(StringVariable& item) {
  string_assign(item, string_rtrim(item));
  string_assign(item, string_mid(item, 4, 32767));
  const std::int16_t blank_position = string_find(1, item, " ");
  if (blank_position > 0)
    string_assign(item, string_left(item, static_cast<std::int16_t>(blank_position - 1)));
  string_assign(item, string_rtrim(item));
}

// Random items of the bytes that matter to the reduction, in stores from too
// small for the trimmed item to roomy: the reduction gives what its plain
// composition gives, with the same error, and leaves the same live bytes.
TEST(ReduceItemTest, GivesWhatThePlainCompositionGivesOnRandomItems) {
  std::mt19937 random(4417);
  for (int round = 0; round < 20000; ++round) {
    std::string text(random() % 4 == 0 ? random() % 80 : random() % 24, ' ');
    std::generate(text.begin(), text.end(), [&] { return "  *>i1./\t"[random() % 9]; });
    const std::size_t capacity = 1 + text.size() + random() % (text.size() + 8);
    const std::string other_value(random() % 2, 'o');
    std::string result[2];
    ErrorNumber error[2];
    std::size_t live[2];
    for (int way = 0; way < 2; ++way) {
      StringStore store(capacity);
      // Another value beside the item, as the program's other variables are.
      StringVariable other(store);
      string_assign(other, StringValue(store, other_value));
      StringVariable item(store);
      error[way] = error_of([&] { string_assign(item, StringValue(store, text)); });
      if (error[way] == 0) {
        error[way] = error_of([&] {
          if (way == 0) {
            // The text it gives is the item's, where the item holds it.
            const std::string_view given = reduce_item(item);
            EXPECT_EQ(given, item.view()) << "'" << text << "' in " << capacity;
            if (!given.empty()) {
              EXPECT_EQ(given.data(), item.view().data());
            }
          } else {
            reduce_step_by_step(item);
          }
        });
      }
      result[way] = item.view();
      live[way] = store.live_bytes();
      EXPECT_EQ(store.intermediates(), 0);
    }
    ASSERT_EQ(error[0], error[1]) << "'" << text << "' in " << capacity;
    ASSERT_EQ(result[0], result[1]) << "'" << text << "' in " << capacity;
    ASSERT_EQ(live[0], live[1]) << "'" << text << "' in " << capacity;
  }
}

}  // namespace
}  // namespace routecut

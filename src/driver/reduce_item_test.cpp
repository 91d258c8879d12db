#include "driver/reduce_item.h"

#include <gtest/gtest.h>

#include <string>

#include "strings/string_operations.h"

namespace routecut {
namespace {

struct Reduction {
  std::string item;
  std::string result;
  std::int16_t blank_position;
};

TEST(ReduceItemTest, KeepsTheNetworkColumn) {
  const std::string tab = "\t";
  const Reduction cases[] = {
      {"*> 10.1.0.0/16    192.0.2.1    0 i", "10.1.0.0/16", 12},
      {"*  172.16.0.0/12  198.51.100.7  0 i", "172.16.0.0/12", 14},
      {"*>i192.168.10.0/24 203.0.113.5  0 i", "192.168.10.0/24", 16},
      {"*> 10.3.0.0/16", "10.3.0.0/16", 0},
      {"198.51.100.9  0 i", ".51.100.9", 10},  // a continuation line without its leading blanks
      {"Network         Next Hop", "work", 5},
      {"*> 10.2.0.0/16" + tab + "192.0.2.1 0 i", "10.2.0.0/16" + tab + "192.0.2.1", 22},
      {"", "", 0},
      {"*>", "", 0},
      {"*> ", "", 0},
      {"*>  10.5.0.0/16  192.0.2.1", "", 1},  // the network in column 5 is lost
      {"*> 10.4.0.0/16  192.0.2.1  0 {100", "10.4.0.0/16", 12},
      {"200} i", "}", 2},
      {"Table of routes", "le", 3},
      {"local view", "al", 3},
      {"*>    ", "", 0},     // only blanks after the fourth character
      {"ab    c  ", "", 1},  // a quoted item keeps blanks that the first trim removes at its end
      {"*>x10.0.0.0/8   ", "10.0.0.0/8", 0},
  };
  StringStore store;
  for (const Reduction& c : cases) {
    StringVariable item(store);
    string_assign(item, StringValue(store, c.item));
    std::int16_t blank_position = -7;
    reduce_item(item, blank_position);
    EXPECT_EQ(item.view(), c.result) << "'" << c.item << "'";
    EXPECT_EQ(blank_position, c.blank_position) << "'" << c.item << "'";
    EXPECT_EQ(item.view().find(' '), std::string_view::npos);
  }
  EXPECT_EQ(store.intermediates(), 0);
}

}  // namespace
}  // namespace routecut

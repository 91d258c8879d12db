/*
 * Checks the string operations against tables of edge cases, and the store's accounting against
 * limits worked out by hand. Tests on the fixture use a store of full size; the others build their
 * own, often so small that a single byte decides between success and refusal. Errors are compared
 * as numbers through error_of, where 0 stands for no error. Many tests end on the counts of
 * intermediate values and live bytes, because an operand left unconsumed or a refusal that left
 * something counted shows there and not in the text.
 */
#include "strings/string_operations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "errors/run_time_error.h"
#include "testing/error_of.h"

namespace routecut {
namespace {

class StringOperationsTest : public ::testing::Test {
 protected:
  // The result counts as an intermediate value until an operation consumes it or the statement
  // that made it ends.
  StringValue value(std::string_view text) { return StringValue(store, text); }

  // Googletest builds a new fixture for each test, so the counts start at zero every time.
  StringStore store;
};

// Each case of a part is checked on a value and on a fixed text, which give the same part.
TEST_F(StringOperationsTest, LeftMidRtrimAndConcatAtTheEdges) {
  // The two lambdas differ in parameter type, and that type picks the overload under test: the
  // first cuts a value in the store, the second a fixed text.
  const auto left = [](std::int16_t n) {
    return std::pair{[n](StringValue&& s) { return string_left(std::move(s), n); },
                     [n](std::string_view s) { return string_left(s, n); }};
  };
  const auto mid = [](std::int16_t start, std::int16_t n) {
    return std::pair{[=](StringValue&& s) { return string_mid(std::move(s), start, n); },
                     [=](std::string_view s) { return string_mid(s, start, n); }};
  };
  const auto rtrim = std::pair{[](StringValue&& s) { return string_rtrim(std::move(s)); },
                               [](std::string_view s) { return string_rtrim(s); }};
  // A start just past the end gives an empty part, and a count beyond the end is cut to what is
  // left: from position 4, "ABC" has nothing and "ABCD" has "D". With a count of 32767, start plus
  // count is 32771, more than 16 signed bits hold. Trimming takes spaces only, so a tab stops it.
  const struct {
    std::string text;
    std::pair<std::function<StringValue(StringValue&&)>,
              std::function<std::string_view(std::string_view)>>
        operation;
    std::string expected;
  } cases[] = {
      {"ABC", left(0), ""},        {"ABC", left(2), "AB"},       {"ABC", left(5), "ABC"},
      {"ABC", mid(4, 32767), ""},  {"ABCD", mid(4, 32767), "D"}, {"ABC", mid(2, 0), ""},
      {"ABCDE", mid(2, 3), "BCD"}, {"ABC", mid(1, 2), "AB"},     {" A  ", rtrim, " A"},
      {"   ", rtrim, ""},          {"A\t ", rtrim, "A\t"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.operation.first(value(c.text)).view(), c.expected) << c.text;
    // A view of the case's own text, not a copy, so that the pointer comparisons below stay within
    // one buffer.
    const std::string_view text = c.text;
    const std::string_view part = c.operation.second(text);
    EXPECT_EQ(part, c.expected) << c.text;
    // The part lies within the text.
    EXPECT_GE(part.data(), text.data()) << c.text;
    EXPECT_LE(part.data() + part.size(), text.data() + text.size()) << c.text;
  }
  EXPECT_EQ(string_concat(value("AB"), "CD").view(), "ABCD");
  // The explicit lengths are needed: built from the bare literal, each string would end at its
  // leading zero byte and be empty.
  EXPECT_EQ(string_concat(value(std::string("\0\xff", 2)), "x").view(), std::string("\0\xffx", 3));
  // The temporaries above ended with their statements, so nothing may still be counted.
  EXPECT_EQ(store.intermediates(), 0);
  EXPECT_EQ(store.live_bytes(), 0U);
}

TEST_F(StringOperationsTest, RefusedArgumentsRaiseIllegalFunctionCall) {
  // Start 9 lies beyond "ABC", yet a count of -1 is still an error: the empty result for a start
  // past the end must not hide it.
  const std::function<void()> refused[] = {
      [&] { (void)string_left(value("ABC"), -1); },
      [&] { (void)string_mid(value("ABC"), 0, 1); },
      [&] { (void)string_mid(value("ABC"), 2, -1); },
      [&] { (void)string_mid(value("ABC"), 9, -1); },
      [&] { (void)string_find(0, value("AB"), "A"); },
      [] { (void)string_left(std::string_view("ABC"), -1); },
      [] { (void)string_mid(std::string_view("ABC"), 0, 1); },
      [] { (void)string_mid(std::string_view("ABC"), 9, -1); },
  };
  for (const auto& step : refused) {
    EXPECT_EQ(error_of(step), error::kIllegalFunctionCall);
  }
  // An operand made before the refusal must be given up while the error passes through.
  EXPECT_EQ(store.intermediates(), 0);
}

TEST_F(StringOperationsTest, FindFollowsItsOrderOfTests) {
  struct Case {
    std::int16_t start;
    std::string text, pattern;
    std::int16_t expected;
  };
  // An empty pattern is found at the start position, but only while that lies within the text:
  // start 2 in "AB" gives 2, start 3 gives 0, and an empty text gives 0 at once. Results count
  // from the beginning of the text, not from the start position. In "AAB" the first "A" matches
  // only one byte of "AB", so the search must go on to 2.
  const Case cases[] = {
      {1, "", "", 0},
      {2, "AB", "", 2},
      {3, "AB", "", 0},
      {1, "AB", "ABC", 0},
      {1, "A B C", " ", 2},
      {3, "A B C", " ", 4},
      {1, "AAB", "AB", 2},
      {5, "A B C", " ", 0},
      {2, "ABAB", "AB", 3},
      // The pattern at the very end of the text, and one byte short of room.
      {1, "AB", "B", 2},
      {3, "ABC", "C", 3},
      {1, "ABC", "ABC", 1},
      {2, "ABC", "BC", 2},
      {3, "ABC", "BC", 0},
      {2, "AB C", " C", 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(string_find(c.start, value(c.text), value(c.pattern)), c.expected)
        << c.start << " '" << c.text << "' '" << c.pattern << "'";
  }
}

TEST_F(StringOperationsTest, CompareIsByUnsignedBytesThenLength) {
  EXPECT_EQ(string_compare(value(""), ""), std::strong_ordering::equal);
  EXPECT_EQ(string_compare(value("A"), ""), std::strong_ordering::greater);
  EXPECT_EQ(string_compare(value("a"), "B"), std::strong_ordering::greater);
  EXPECT_EQ(string_compare(value("AB"), "ABC"), std::strong_ordering::less);
  // As a signed char 0xff would be -1 and sort below "A"; as an unsigned byte it is 255 and sorts
  // above 65.
  EXPECT_EQ(string_compare(value("\xff"), "A"), std::strong_ordering::greater);
}

TEST_F(StringOperationsTest, ConcatBeyondTheLongestValueIsRefusedBeforeSpaceIsSought) {
  StringStore small(16);
  StringVariable big(store);
  string_assign(big, StringValue(store, std::string(32767, 'x')));
  // The sum of 32768 is one too long, and the store has only 60304 - 32767 = 27537 bytes free, so
  // both errors would apply. Getting this one shows that the length is tested first.
  EXPECT_EQ(error_of([&] { (void)string_concat(big, "y"); }), error::kIllegalFunctionCall);
  // A sum of exactly 32767 passes that test and meets only the store's room.
  StringVariable part(small);
  // Leaves 6 of the 16 bytes free, far too few for the joined value.
  string_assign(part, StringValue(small, std::string(10, 'x')));
  const std::string rest(32757, 'y');
  EXPECT_EQ(error_of([&] { (void)string_concat(part, std::string_view(rest)); }),
            error::kOutOfStringSpace);
}

TEST_F(StringOperationsTest, AssignmentGivesEachVariableItsOwnCopy) {
  StringVariable a(store);
  StringVariable b(store);
  string_assign(a, value("route"));
  string_assign(b, a);
  // The value is a part of the variable's own bytes, so it is cut in place; the other variable
  // keeps all five letters only if its earlier assignment made a copy.
  string_assign(a, string_left(a, 2));
  EXPECT_EQ(a.view(), "ro");
  EXPECT_EQ(b.view(), "route");
  string_assign(b, b);
  EXPECT_EQ(b.view(), "route");
  // 2 bytes of "ro" and 5 of "route".
  EXPECT_EQ(store.live_bytes(), 7U);
  EXPECT_EQ(store.intermediates(), 0);
}

TEST(StringStoreTest, ACutValueIsRefusedExactlyWhenItsCopyWouldNotFit) {
  // A variable of 12 bytes in a store of 20: a part of 8 fits beside it, one of 9 does not.
  struct Case {
    std::int16_t kept;
    ErrorNumber error;
  };
  // 12 + 8 is exactly 20, 12 + 9 is 21, and an empty part needs no room at all.
  const Case cases[] = {{8, 0}, {9, error::kOutOfStringSpace}, {0, 0}};
  for (const Case& c : cases) {
    StringStore store(20);
    StringVariable v(store);
    string_assign(v, StringValue(store, std::string(12, 'v')));
    EXPECT_EQ(error_of([&] { string_assign(v, string_left(v, c.kept)); }), c.error) << c.kept;
    // A refused cut leaves the variable with its 12 bytes, since the error comes before anything
    // is stored.
    EXPECT_EQ(v.view(), std::string(c.error == 0 ? c.kept : 12, 'v')) << c.kept;
    EXPECT_EQ(store.live_bytes(), v.view().size());
    EXPECT_EQ(store.intermediates(), 0);
    // The same for a part of an intermediate value, which stands beside the variable.
    EXPECT_EQ(error_of([&] { (void)string_mid(StringValue(store, std::string(8, 'i')), 2, 6); }),
              v.view().size() + 8 + 6 > 20 ? error::kOutOfStringSpace : 0)
        << c.kept;
  }
}

TEST(StringStoreTest, ReleasedSpaceIsReclaimedBeforeARequestIsRefused) {
  // Room for the kept value and two generations of the churned one.
  StringStore store(160);
  StringVariable keep(store);
  StringVariable churn(store);
  string_assign(keep, StringValue(store, std::string(30, 'k')));
  // Many more bytes than the store holds pass through it, each value released.
  for (int i = 0; i < 50; ++i) {
    // The new value is made before the old one is released, so 30 + 60 + 60 = 150 bytes are live
    // for a moment. From the third pass on, the top stands at 150 and another 60 would pass 160,
    // so the store must first slide the live values down over the released one.
    string_assign(churn, StringValue(store, std::string(60, static_cast<char>('a' + i % 26))));
    ASSERT_EQ(keep.view(), std::string(30, 'k'));
  }
  EXPECT_EQ(churn.view(), std::string(60, static_cast<char>('a' + 49 % 26)));
  // 30 + 60 live: a further 71 bytes do not fit, 70 do.
  EXPECT_EQ(error_of([&] { StringValue v(store, std::size_t{71}); }), error::kOutOfStringSpace);
  EXPECT_EQ(error_of([&] { StringValue v(store, std::size_t{70}); }), 0);
  // Neither the refused request nor the granted one, which ended with its lambda, may stay
  // counted.
  EXPECT_EQ(store.intermediates(), 0);
}

TEST(StringStoreTest, TheTwentyFirstIntermediateValueIsTooComplex) {
  StringStore store;
  std::vector<StringValue> held;
  // With room set aside for all of them, the vector does not move values it already holds.
  held.reserve(kMaxIntermediateValues);
  for (int i = 0; i < kMaxIntermediateValues; ++i) held.emplace_back(store, "x");
  EXPECT_EQ(error_of([&] { StringValue extra(store, "y"); }), error::kStringFormulaTooComplex);
  // The limit is on values held at one time, not on values made: giving up one makes room for the
  // next.
  held.pop_back();
  EXPECT_EQ(error_of([&] { StringValue extra(store, "y"); }), 0);
}

TEST(StringStoreTest, NestedOperationsConsumeTheirIntermediateOperands) {
  StringStore store;
  StringVariable v(store);
  string_assign(v, StringValue(store, "x"));
  StringValue result = string_concat(string_concat(string_concat(v, "a"), "b"), "c");
  EXPECT_EQ(result.view(), "xabc");
  // Only the final result is left; the two inner ones were consumed. The live bytes are its 4 and
  // the 1 still in the variable.
  EXPECT_EQ(store.intermediates(), 1);
  EXPECT_EQ(store.live_bytes(), 5U);
}

// A part stored straight back into its variable right after the variable took
// a longer part of its own value gives what the general assignment gives,
// with the same live bytes and values, in stores from tight to roomy, beside
// held intermediate values.
TEST(StringStoreTest, AFittingPartIsStoredAsTheGeneralAssignmentStoresIt) {
  std::mt19937 random(9012);
  for (int round = 0; round < 5000; ++round) {
    std::string text(1 + random() % 60, ' ');
    std::generate(text.begin(), text.end(), [&] { return static_cast<char>('a' + random() % 26); });
    // Length and offset are drawn so that offset + length never passes the trimmed length, which
    // keeps the part inside the cut value.
    const std::size_t trimmed = random() % (text.size() + 1);
    const std::size_t length = random() % (trimmed + 1);
    const std::size_t offset = random() % (trimmed - length + 1);
    // Just enough for the first cut, plus up to 15 spare bytes. With a text of 40 cut to 30 and
    // nothing spare, the cut needs all 70 bytes; afterwards 30 are live and 40 free, so a part of
    // at most 30 is sure to fit.
    const std::size_t capacity = text.size() + trimmed + random() % 16;
    // At most 19, which leaves one intermediate value for the assignments to use.
    const int held_count = static_cast<int>(random() % kMaxIntermediateValues);
    std::string result[2];
    std::size_t live[2];
    for (int way = 0; way < 2; ++way) {
      StringStore store(capacity + 2 * static_cast<std::size_t>(held_count));
      std::vector<StringValue> held;
      held.reserve(static_cast<std::size_t>(held_count));
      for (int i = 0; i < held_count; ++i) held.emplace_back(store, "hh");
      StringVariable v(store);
      string_assign(v, StringValue(store, text));
      string_assign(v, string_left(v, static_cast<std::int16_t>(trimmed)));
      // Looked up after the cut, because a view taken earlier may no longer match where the store
      // keeps the value.
      const std::string_view shown = v.view().substr(offset, length);
      if (way == 0) {
        string_assign_fitting_part(v, shown);
      } else {
        string_assign(v, StringOperand(v).part(shown));
      }
      result[way] = v.view();
      live[way] = store.live_bytes();
      EXPECT_EQ(store.intermediates(), held_count);
    }
    ASSERT_EQ(result[0], result[1]) << text << " " << trimmed << " " << offset << " " << length;
    // The first cut kept the left end, so the offset means the same in the full text.
    ASSERT_EQ(result[0], text.substr(offset, length));
    ASSERT_EQ(live[0], live[1]) << text << " " << trimmed << " " << offset << " " << length;
  }
}

// Where the part would not fit after all, storing it raises what the general
// assignment raises; where other values still show the variable's bytes,
// cutting them would change those values, which is refused as a fault.
TEST(StringStoreTest, APartThatDoesNotFitIsRefusedAsTheGeneralAssignmentRefusesIt) {
  const struct {
    std::size_t capacity;
    int held;
    ErrorNumber error;
  } cases[] = {
      {30, kMaxIntermediateValues, error::kStringFormulaTooComplex},
      {14, 0, error::kOutOfStringSpace},  // 10 bytes stored, 4 free for a part of 6
      {16, 0, 0},
  };
  for (const auto& c : cases) {
    for (const bool general : {false, true}) {
      StringStore store(c.capacity);
      StringVariable v(store);
      string_assign(v, StringValue(store, "abcdefghij"));
      // Filled only after the variable has its value: that assignment needs an intermediate value
      // itself and would be refused with 20 held. Empty values take no bytes, so in the first case
      // 20 bytes stay free and the count alone causes the error.
      std::vector<StringValue> held;
      held.reserve(static_cast<std::size_t>(c.held));
      for (int i = 0; i < c.held; ++i) held.emplace_back(store, "");
      const std::string_view shown = v.view().substr(2, 6);
      EXPECT_EQ(error_of([&] {
                  if (general) {
                    string_assign(v, StringOperand(v).part(shown));
                  } else {
                    string_assign_fitting_part(v, shown);
                  }
                }),
                c.error)
          << c.capacity << (general ? " general" : " fitting part");
      EXPECT_EQ(v.view(), c.error == 0 ? "cdefgh" : "abcdefghij");
    }
  }
  StringStore store;
  StringVariable v(store);
  string_assign(v, StringValue(store, "abcdefghij"));
  // This value still shows the variable's first four bytes. Space is plentiful here, so the
  // refusal can come only from that sharing, and it must come before the bytes are given up.
  const StringValue left = string_left(v, 4);
  EXPECT_THROW(string_assign_fitting_part(v, v.view().substr(0, 2)), std::logic_error);
  EXPECT_EQ(left.view(), "abcd");
}

}  // namespace
}  // namespace routecut

#include "strings/string_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "errors/run_time_error.h"
#include "strings/string_operations.h"
#include "testing/error_of.h"

namespace routecut {
namespace {

constexpr int kNoSource = -1;

// What the store must decide, worked out as if every value were a copy of its
// own: the live bytes are the lengths of all values that exist, a request is
// refused with 16 when it would be the 21st value outside variables, and with
// 14 when its copy would not fit beside the live bytes.
class CopyingModel {
 public:
  explicit CopyingModel(std::size_t capacity) : capacity_(capacity) {}

  // The error that making a new intermediate value of `length` bytes raises.
  [[nodiscard]] ErrorNumber request(std::size_t length) const {
    if (intermediates.size() == kMaxIntermediateValues) return error::kStringFormulaTooComplex;
    if (length > 0 && live() + length > capacity_) return error::kOutOfStringSpace;
    return 0;
  }
  [[nodiscard]] std::size_t live() const {
    const std::size_t in_variables =
        std::accumulate(variables.begin(), variables.end(), std::size_t{0},
                        [](std::size_t sum, const std::string& v) { return sum + v.size(); });
    return std::accumulate(
        intermediates.begin(), intermediates.end(), in_variables,
        [](std::size_t sum, const auto& held) { return sum + held.first.size(); });
  }

  std::array<std::string, 3> variables;
  // Each intermediate value, with the variable whose bytes it may still show.
  std::vector<std::pair<std::string, int>> intermediates;

 private:
  std::size_t capacity_;
};

// One random sequence of new values, parts of variables and of intermediate
// values, assignments and releases, in a store small enough to be compacted
// and to refuse requests often: the store raises what the copying model
// raises, at the same call, and keeps the same texts and counts.
void run_random_sequence(std::uint32_t seed) {
  std::mt19937 random(seed);
  const std::size_t capacity = 24 + random() % 150;
  StringStore store(capacity);
  std::array<StringVariable, 3> variables{StringVariable(store), StringVariable(store),
                                          StringVariable(store)};
  std::vector<std::unique_ptr<StringValue>> held;
  CopyingModel model(capacity);
  const auto text_of_length = [&](std::size_t length) {
    std::string text(length, ' ');
    std::generate(text.begin(), text.end(), [&] { return "ab  c"[random() % 5]; });
    return text;
  };
  // A part of the variable's value, cut by one of the operations that cut.
  const auto cut = [&](std::string_view text, int how, std::int16_t a, std::int16_t b) {
    if (how == 0) return std::string(string_left(text, a));
    if (how == 1) return std::string(string_mid(text, static_cast<std::int16_t>(a + 1), b));
    return std::string(string_rtrim(text));
  };
  const auto cut_value = [&](const StringOperand& operand, int how, std::int16_t a,
                             std::int16_t b) {
    if (how == 0) return string_left(operand, a);
    if (how == 1) return string_mid(operand, static_cast<std::int16_t>(a + 1), b);
    return string_rtrim(operand);
  };
  // Whether a held value other than `except` still shows the variable's bytes.
  const auto shown_elsewhere = [&](int variable, std::size_t except) {
    for (std::size_t i = 0; i < model.intermediates.size(); ++i)
      if (i != except && model.intermediates[i].second == variable) return true;
    return false;
  };

  // Every other sequence rarely gives values up, so that it meets the limit of
  // intermediate values as well as that of space.
  const bool hoarding = seed % 2 == 0;
  for (int step = 0; step < 400; ++step) {
    std::uint32_t choice = random() % 8;
    if (hoarding && (choice == 3 || choice == 7) && random() % 8 != 0) choice = 0;
    const int v = static_cast<int>(random() % variables.size());
    const std::size_t k = held.empty() ? 0 : random() % held.size();
    const int how = static_cast<int>(random() % 3);
    const auto a = static_cast<std::int16_t>(random() % 14);
    const auto b = static_cast<std::int16_t>(random() % 14);
    ErrorNumber expected = 0;
    ErrorNumber raised = 0;
    if (choice == 0 || (held.empty() && choice != 1 && choice != 4)) {
      // A new value from outside the store.
      const std::string text =
          text_of_length(random() % 3 == 0 && !hoarding ? random() % 40 : random() % 8);
      expected = model.request(text.size());
      raised = error_of([&] { held.push_back(std::make_unique<StringValue>(store, text)); });
      if (expected == 0) model.intermediates.emplace_back(text, kNoSource);
    } else if (choice == 1) {
      // A part of a variable, held as an intermediate value.
      const std::string part = cut(model.variables[v], how, a, b);
      expected = model.request(part.size());
      raised = error_of([&] {
        held.push_back(std::make_unique<StringValue>(cut_value(variables[v], how, a, b)));
      });
      if (expected == 0) model.intermediates.emplace_back(part, part.empty() ? kNoSource : v);
    } else if (choice == 2) {
      // A part of an intermediate value, which it consumes once the part is made.
      const std::string part = cut(model.intermediates[k].first, how, a, b);
      expected = model.request(part.size());
      raised = error_of([&] {
        auto result = std::make_unique<StringValue>(cut_value(std::move(*held[k]), how, a, b));
        held.erase(held.begin() + static_cast<std::ptrdiff_t>(k));
        held.push_back(std::move(result));
      });
      if (expected == 0) {
        const int kept_source = part.empty() ? kNoSource : model.intermediates[k].second;
        model.intermediates.erase(model.intermediates.begin() + static_cast<std::ptrdiff_t>(k));
        model.intermediates.emplace_back(part, kept_source);
      }
    } else if (choice == 3) {
      // An intermediate value stored into a variable that no other value shows.
      if (shown_elsewhere(v, k)) continue;
      string_assign(variables[v], std::move(*held[k]));
      held.erase(held.begin() + static_cast<std::ptrdiff_t>(k));
      model.variables[v] = model.intermediates[k].first;
      model.intermediates.erase(model.intermediates.begin() + static_cast<std::ptrdiff_t>(k));
    } else if (choice == 4) {
      // A variable assigned a part of its own value, or a copy of another variable.
      if (shown_elsewhere(v, held.size())) continue;
      const int from = static_cast<int>(random() % variables.size());
      const std::string result =
          from == v ? cut(model.variables[v], how, a, b) : model.variables[from];
      expected = model.request(result.size());
      raised = error_of([&] {
        if (from == v) {
          string_assign(variables[v], cut_value(variables[v], how, a, b));
        } else {
          string_assign(variables[v], variables[from]);
        }
      });
      if (expected == 0) model.variables[v] = result;
    } else if (choice == 5) {
      // Two values joined; the result is made while both operands exist.
      const std::string& text = model.intermediates[k].first;
      const std::string joined = model.variables[v] + text;
      expected = model.request(joined.size());
      raised = error_of([&] {
        auto result =
            std::make_unique<StringValue>(string_concat(variables[v], std::move(*held[k])));
        held.erase(held.begin() + static_cast<std::ptrdiff_t>(k));
        held.push_back(std::move(result));
      });
      if (expected == 0) {
        model.intermediates.erase(model.intermediates.begin() + static_cast<std::ptrdiff_t>(k));
        model.intermediates.emplace_back(joined, kNoSource);
      }
    } else {
      // An intermediate value released.
      held.erase(held.begin() + static_cast<std::ptrdiff_t>(k));
      model.intermediates.erase(model.intermediates.begin() + static_cast<std::ptrdiff_t>(k));
    }
    ASSERT_EQ(raised, expected) << "seed " << seed << " step " << step << " choice " << choice;
    ASSERT_EQ(store.live_bytes(), model.live()) << "seed " << seed << " step " << step;
    ASSERT_EQ(store.intermediates(), static_cast<int>(model.intermediates.size()))
        << "seed " << seed << " step " << step;
    for (std::size_t i = 0; i < variables.size(); ++i)
      ASSERT_EQ(variables[i].view(), model.variables[i]) << "seed " << seed << " step " << step;
    for (std::size_t i = 0; i < held.size(); ++i)
      ASSERT_EQ(held[i]->view(), model.intermediates[i].first)
          << "seed " << seed << " step " << step;
  }
  held.clear();
}

TEST(StringStoreTest, RefusesWhatCopyingEveryValueWouldRefuseAndKeepsEveryValue) {
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    run_random_sequence(seed);
    if (testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace routecut

// The lookup lists a folder through the descriptor it is given, which every
// lookup in that folder shares, in place of a listing of its own: side by
// side with the lookup rule applied to a fresh listing of the folder.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "platform/host/host_file_descriptor.h"
#include "platform/host/host_paths.h"
#include "testing/host/temporary_folder.h"

namespace routecut {
namespace {

std::string upper(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  });
  return result;
}

std::size_t below(std::mt19937& random, std::size_t bound) {
  return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random);
}

std::string lower(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return result;
}

// The rule on a listing of its own: of the entries equal to `component` but
// for case, the one spelled in upper case, else the first in byte order.
// With `only_named`, only the spellings that can be named without a listing
// count: the upper-case one, the component itself and the lower-case one.
std::optional<std::string> chosen_by_rule(const std::string& folder, std::string_view component,
                                          bool only_named = false) {
  const std::string wanted = upper(component);
  std::optional<std::string> chosen;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (upper(name) != wanted) continue;
    if (only_named && name != wanted && name != component && name != lower(component)) continue;
    if (name == wanted) return name;
    if (!chosen || name < *chosen) chosen = name;
  }
  return chosen;
}

// Names of a few letters that fold into one another, with "." among them so
// that "." and ".." come up as names looked up.
std::string random_name(std::mt19937& random, const std::string& padding) {
  static constexpr std::string_view kLetters = "aAbB._";
  std::string name = padding;
  const std::size_t length = 1 + below(random, 4);
  for (std::size_t i = 0; i < length; ++i) name += kLetters[below(random, kLetters.size())];
  return name;
}

// A folder the walk may only pass through (O_PATH, as for a folder whose
// listing is refused) is looked up without a listing.
class HostPathsListingTest : public ::testing::TestWithParam<bool> {};

TEST_P(HostPathsListingTest, ASharedDescriptorFindsWhatAFreshListingFinds) {
  const bool unlistable = GetParam();
  std::mt19937 random(20261224);
  for (int round = 0; round < 60; ++round) {
    // Every third folder has long names and many of them, so that its listing
    // takes several blocks and the variants of a name fall in different ones.
    const bool large = round % 3 == 2;
    const std::string padding = large ? std::string(100, 'p') : "";
    const HostTemporaryFolder folder;
    const std::size_t entries = large ? 700 : below(random, 14);
    for (std::size_t i = 0; i < entries; ++i) {
      const std::string name = random_name(random, padding);
      if (name != "." && name != "..") folder.write_file(name, name);
    }
    const HostFd shared(
        ::open(folder.path().c_str(), (unlistable ? O_PATH : O_RDONLY) | O_DIRECTORY | O_CLOEXEC));
    ASSERT_GE(shared.get(), 0);
    for (int look = 0; look < 25; ++look) {
      const std::string component = random_name(random, padding);
      const HostEntry found = find_host_entry(shared.get(), component);
      EXPECT_EQ(found.error, 0) << component;
      EXPECT_EQ(found.name, chosen_by_rule(folder.path(), component, unlistable))
          << "round " << round << ", " << component;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ListedAndNot, HostPathsListingTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "NotListable" : "Listable");
                         });

}  // namespace
}  // namespace routecut

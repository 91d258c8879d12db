// The break sweep: the representative conversion is run once to count its
// checks for a break, and then once for every check with a break request
// met there. Each run must end with exit code 0 and "*Break*" after what the
// clean run showed up to that point, and hold in the prefix list exactly the
// lines written before the break, complete: those of the items shown, and at
// most the one line written but not yet shown.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "errors/break_check.h"
#include "platform/simulated/simulated_keyboard.h"
#include "platform/simulated/simulated_machine.h"
#include "startup/startup.h"
#include "testing/representative_run.h"

namespace routecut {
namespace {

using testing::kRepresentativeTable;
using testing::RepresentativeRun;

constexpr std::string_view kBreak = "*Break*";

// The prefix list of the first `items` items of the table.
std::string list_of_first(const RepresentativeRun& run, std::size_t items) {
  testing::PlainReading first = run.reading();
  first.items.resize(std::min(items, first.items.size()));
  return testing::plain_prefix_list(first);
}

std::size_t line_ends(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string_view::npos;
       at = text.find("\r\n", at + 2)) {
    ++count;
  }
  return count;
}

class BreakSweepTest : public ::testing::Test {
 protected:
  void SetUp() override { keyboard_control().reset(); }
  void TearDown() override { keyboard_control().reset(); }

  RepresentativeRun run_;
};

TEST_F(BreakSweepTest, ABreakAtEveryCheckStopsTheRunCleanly) {
  SimulatedMachine clean;
  run_.prepare(clean);
  keyboard_control().count_checks(0);
  ASSERT_EQ(RepresentativeRun::run(clean), 0);
  const std::uint64_t checks = keyboard_control().checks();
  ASSERT_EQ(*clean.file(kRepresentativeTable), run_.list());
  // The notices and the reply come before the first item is shown.
  const std::string& clean_shown = clean.standard_output();
  const std::size_t before_items = clean_shown.size() - [&] {
    std::string items;
    for (const std::string& item : run_.reading().items)
      items += testing::reduce_plainly(item) + "\r\n";
    return items.size();
  }();
  ASSERT_GT(checks, run_.reading().items.size() * 4);

  for (std::uint64_t check = 1; check <= checks; ++check) {
    SCOPED_TRACE("break at check " + std::to_string(check));
    keyboard_control().reset();
    keyboard_control().count_checks(check);
    SimulatedMachine machine;
    run_.prepare(machine);
    ASSERT_EQ(RepresentativeRun::run(machine), 0);
    const std::string& shown = machine.standard_output();
    ASSERT_GE(shown.size(), kBreak.size());
    ASSERT_EQ(shown.substr(shown.size() - kBreak.size()), kBreak);
    const std::string before_break = shown.substr(0, shown.size() - kBreak.size());
    ASSERT_EQ(clean_shown.compare(0, before_break.size(), before_break), 0);
    EXPECT_TRUE(run_.files_survive(machine));
    EXPECT_TRUE(testing::each_handle_closed_once(machine));
    if (const std::optional<std::string> list = machine.file(kRepresentativeTable);
        list && machine.exists(testing::kRepresentativeBackup)) {
      const std::size_t items_shown =
          before_break.size() <= before_items
              ? 0
              : line_ends(std::string_view(before_break).substr(before_items));
      EXPECT_TRUE(*list == list_of_first(run_, items_shown) ||
                  *list == list_of_first(run_, items_shown + 1))
          << items_shown << " items shown, prefix list: " << *list;
    }
  }
  std::printf("break sweep: %llu checks for a break, as many runs with a break\n",
              static_cast<unsigned long long>(checks));
}

// On the console the reply is typed, and every break ends with the key
// prompt, which the keyboard, closed once its keys are used up, answers.
TEST_F(BreakSweepTest, ABreakAtEveryCheckOfARunOnTheConsoleEndsWithTheKeyPrompt) {
  const auto run_on_console = [&](SimulatedMachine& machine) {
    run_.prepare(machine);
    machine.set_device_information(kStandardInput, SimulatedMachine::kConsoleDevice);
    machine.set_device_information(kStandardOutput, SimulatedMachine::kConsoleDevice);
    SimulatedKeyboard keyboard;
    keyboard.type("ROUTES.TXT\r");
    keyboard.close_at_end();
    return run_program({machine, &keyboard, {}});
  };
  SimulatedMachine clean;
  keyboard_control().count_checks(0);
  ASSERT_EQ(run_on_console(clean), 0);
  const std::uint64_t checks = keyboard_control().checks();
  ASSERT_EQ(*clean.file(kRepresentativeTable), run_.list());

  for (std::uint64_t check = 1; check <= checks; ++check) {
    SCOPED_TRACE("break at check " + std::to_string(check));
    keyboard_control().reset();
    keyboard_control().count_checks(check);
    SimulatedMachine machine;
    ASSERT_EQ(run_on_console(machine), 0);
    EXPECT_EQ(machine.standard_output(),
              std::string(kBreak) + "\r\nHit any key to return to system\r\n");
    EXPECT_TRUE(run_.files_survive(machine));
    EXPECT_TRUE(testing::each_handle_closed_once(machine));
    // Only whole lines reach the prefix list.
    const std::string list = machine.file(kRepresentativeTable).value_or("");
    EXPECT_TRUE(list.empty() || list.ends_with("\r\n")) << list;
  }
  std::printf("break sweep on the console: %llu checks, as many runs with a break\n",
              static_cast<unsigned long long>(checks));
}

}  // namespace
}  // namespace routecut

// Whole runs on the simulated machine that stop, for what the stop sequence
// does around its report: the key prompt and when it comes, what it waits
// for, and what a break discards.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "errors/break_check.h"
#include "platform/simulated/simulated_keyboard.h"
#include "platform/simulated/simulated_machine.h"
#include "startup/startup.h"

namespace routecut {
namespace {

constexpr std::uint16_t kRedirected = 0;  // a file: not a device
constexpr std::string_view kTable = "C:\\ROUTES.TXT";
constexpr std::string_view kBackup = "C:\\ROUTES.TX_";
constexpr std::string_view kPrompt = "\r\nHit any key to return to system\r\n";

std::string routes(int count) {
  std::string table;
  for (int i = 0; i < count; ++i) table += "*> 10." + std::to_string(i) + ".0.0/16  192.0.2.1\r\n";
  return table;
}

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

class StoppedRunTest : public ::testing::Test {
 protected:
  void SetUp() override { keyboard_control().reset(); }
  void TearDown() override { keyboard_control().reset(); }

  // The reply comes from the keyboard when standard input is the console,
  // else from redirected standard input.
  void reply(SimulatedMachine& machine, bool input_is_console, std::string_view text) {
    if (input_is_console) {
      keyboard->type(text);
    } else {
      machine.set_device_information(kStandardInput, kRedirected);
      machine.set_standard_input(text);
    }
  }

  std::uint8_t run(SimulatedMachine& machine) { return run_program({machine, &*keyboard, {}}); }

  std::optional<SimulatedKeyboard> keyboard{std::in_place};
};

TEST_F(StoppedRunTest, TheKeyPromptComesOnlyWhenInputAndOutputAreBothTheConsole) {
  const struct {
    bool input_is_console;
    bool output_is_console;
  } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.input_is_console) + std::to_string(c.output_is_console));
    keyboard_control().reset();
    keyboard.emplace();
    SimulatedMachine machine;
    reply(machine, c.input_is_console, "MISSING.TXT\r");
    if (!c.output_is_console) machine.set_device_information(kStandardOutput, kRedirected);
    // A key typed only once the program waits.
    keyboard->later();
    keyboard->type("k");
    int idles = 0;
    keyboard->on_idle = [&] { ++idles; };
    EXPECT_EQ(run(machine), 255);
    const bool prompt = c.input_is_console && c.output_is_console;
    const std::string& shown = machine.standard_output();
    const std::string report =
        "File not found in line No line number in module ROUTECUT at address 1A2F:00A3\r\n";
    EXPECT_EQ(ends_with(shown, report + std::string(kPrompt)), prompt) << shown;
    EXPECT_EQ(ends_with(shown, report), !prompt) << shown;
    // The prompt waits for the key; without it nothing waits.
    EXPECT_EQ(idles > 0, prompt);
    EXPECT_EQ(keyboard->key_waiting(), false);
  }
}

TEST_F(StoppedRunTest, TheKeyPromptComesAfterEveryChannelIsClosed) {
  SimulatedMachine machine;
  machine.add_file(kTable, routes(60));
  // The second block of the table cannot be read: what was written stays in
  // the buffer until the stop closes the prefix list.
  machine.inject(
      {.call = SimulatedCall::read, .path = std::string(kBackup), .skip = 1, .error = 5});
  reply(machine, true, "ROUTES.TXT\r");
  keyboard->later();
  keyboard->type("k");
  std::optional<std::string> list_at_prompt;
  std::size_t handles_at_prompt = 0;
  keyboard->on_idle = [&] {
    list_at_prompt = machine.file(kTable);
    handles_at_prompt = machine.open_handle_count();
  };
  EXPECT_EQ(run(machine), 255);
  EXPECT_TRUE(ends_with(machine.standard_output(), kPrompt));
  ASSERT_TRUE(list_at_prompt);
  EXPECT_FALSE(list_at_prompt->empty());
  EXPECT_EQ(list_at_prompt, machine.file(kTable));
  EXPECT_EQ(handles_at_prompt, kFirstFileHandle);
}

TEST_F(StoppedRunTest, ABreakDiscardsTypeAheadAlsoWhenNoPromptFollows) {
  SimulatedMachine machine;
  machine.add_file(kTable, routes(20));
  machine.set_device_information(kStandardOutput, kRedirected);
  // Keys typed after the reply wait in the buffer while the table is read.
  reply(machine, true, "ROUTES.TXT\rxyz");
  machine.on_standard_output([](std::string_view bytes) {
    if (bytes.find("10.5.0.0/16") != std::string_view::npos) keyboard_control().request_break();
  });
  EXPECT_EQ(run(machine), 0);
  EXPECT_TRUE(ends_with(machine.standard_output(), "10.5.0.0/16\r\n*Break*"));
  EXPECT_FALSE(keyboard->take_key());
}

TEST_F(StoppedRunTest, ABackupThatCannotBeOpenedRightAfterTheRenameStopsAtThatStep) {
  SimulatedMachine machine;
  const std::string table = routes(3);
  machine.add_file(kTable, table);
  machine.inject({.call = SimulatedCall::open,
                  .path = std::string(kBackup),
                  .error = dos_error::kAccessDenied,
                  .extended_error = dos_error::kSharingViolation});
  reply(machine, false, "ROUTES.TXT\r");
  machine.set_device_information(kStandardOutput, kRedirected);
  EXPECT_EQ(run(machine), 255);
  EXPECT_TRUE(ends_with(machine.standard_output(),
                        "\r\nPermission denied in line No line number in module ROUTECUT at "
                        "address 1A2F:00BD\r\n"));
  EXPECT_EQ(machine.files(), (std::map<std::string, std::string>{{std::string(kBackup), table}}));
  EXPECT_EQ(machine.open_handle_count(), kFirstFileHandle);
}

}  // namespace
}  // namespace routecut

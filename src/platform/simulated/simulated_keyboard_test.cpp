#include "platform/simulated/simulated_keyboard.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "errors/break_check.h"
#include "errors/stops.h"

namespace routecut {
namespace {

class SimulatedKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override { keyboard_control().reset(); }
  void TearDown() override { keyboard_control().reset(); }

  SimulatedKeyboard keyboard;
};

TEST_F(SimulatedKeyboardTest, AScriptUsedUpFailsTheWait) {
  keyboard.type("a");
  keyboard.later();
  keyboard.type("b");
  EXPECT_EQ(keyboard.take_key()->character, 'a');
  EXPECT_FALSE(keyboard.key_waiting());  // "b" comes only after the program idles
  keyboard.idle();
  EXPECT_EQ(keyboard.take_key()->character, 'b');
  EXPECT_THROW(keyboard.idle(), std::runtime_error);
}

TEST_F(SimulatedKeyboardTest, AKeyboardThatClosesEndsEveryWaitWithABreak) {
  keyboard.type("a");
  keyboard.close_at_end();
  EXPECT_EQ(keyboard.take_key()->character, 'a');
  // Once the keys are used up, a wait for a key ends at once, with Ctrl-Break.
  EXPECT_TRUE(keyboard.key_waiting());
  for (int wait = 0; wait < 2; ++wait) {
    const std::optional<Key> key = keyboard.take_key();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->character, keys::kCtrlBreak.character);
    EXPECT_EQ(key->scan, keys::kCtrlBreak.scan);
  }
  keyboard.flush();
  EXPECT_TRUE(keyboard.key_waiting());
  // Idling, as a pause does, reports the keyboard lost where start-up wires
  // it, to the control state, which makes it the break that ends the run.
  keyboard.idle();  // reported nowhere yet
  keyboard.report_control_to(&keyboard_control());
  check_break();  // the first check, which has nothing to act on
  keyboard.idle();
  EXPECT_THROW(check_break(), BreakStop);
}

}  // namespace
}  // namespace routecut

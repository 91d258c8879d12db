#include "errors/key_interception.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "errors/stops.h"

namespace routecut {
namespace {

constexpr std::uint8_t kCtrl = shift_state::kCtrl;
constexpr std::uint8_t kAlt = shift_state::kAlt;
constexpr std::uint8_t kRelease = 0x80;

// A keyboard whose idle feeds the next scripted key event to the interception,
// as keys arriving while the program waits in a pause.
class ScriptedKeys : public Keyboard {
 public:
  bool enhanced() override { return true; }
  std::optional<Key> take_key() override { return std::nullopt; }
  bool key_waiting() override { return false; }
  void idle() override {
    ++idles;
    if (while_idle) {
      ASSERT_LT(idles, 100) << "the pause did not end";
      while_idle();
      return;
    }
    ASSERT_FALSE(script.empty()) << "the pause did not end";
    passed.push_back(interception->on_key_event(script.front()));
    script.pop_front();
  }
  void flush() override {}
  std::uint8_t shift() override { return 0; }
  void attach_interception(KeyInterception* attached) override { attached_ = attached; }

  KeyInterception* interception = nullptr;
  KeyInterception* attached_ = nullptr;
  std::deque<KeyEvent> script;
  std::vector<bool> passed;
  // What arrives while the program idles, in place of the script.
  std::function<void()> while_idle;
  int idles = 0;
};

class KeyInterceptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    control.reset();
    keys.interception = &interception;
    control.use_keyboard(&keys, &interception);
  }
  void TearDown() override { control.reset(); }

  // Runs check_break; true when it stopped the program with a break.
  bool check_stops() {
    try {
      check_break();
    } catch (const BreakStop&) {
      return true;
    }
    return false;
  }

  KeyboardControl& control = keyboard_control();
  ControlKeyInterception interception{control, false};
  ScriptedKeys keys;
};

TEST_F(KeyInterceptionTest, RunningKeysMakeRequestsAndPassOrDiscard) {
  struct Case {
    KeyEvent event;
    bool passed;
    bool breaks;
    bool echo;
  };
  const Case cases[] = {
      {{0x46, kCtrl}, false, true, false},          // Ctrl+Break
      {{0x46, kCtrl | kAlt}, false, false, false},  // Ctrl+Alt+Break, no network layer
      {{0x45, kCtrl | kAlt}, false, false, false},  // Ctrl+Alt+Num Lock
      {{0x37, kCtrl}, true, false, true},           // Ctrl+PrtSc
      {{0x37 | kRelease, kCtrl}, true, false, false},
      {{0x46, 0}, true, false, false},  // Scroll Lock alone
      {{0x1E, kCtrl}, true, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(interception.on_key_event(c.event), c.passed) << int{c.event.scan_code};
    const bool echo_before = control.printer_echo();
    EXPECT_EQ(check_stops(), c.breaks) << int{c.event.scan_code};
    EXPECT_EQ(control.printer_echo() != echo_before, c.echo) << int{c.event.scan_code};
  }
  EXPECT_EQ(keys.attached_, &interception);
}

TEST_F(KeyInterceptionTest, NetworkLayerGetsCtrlAltBreak) {
  ControlKeyInterception networked(control, true);
  EXPECT_TRUE(networked.on_key_event({0x46, kCtrl | kAlt}));
  EXPECT_FALSE(networked.on_key_event({0x45, kCtrl | kAlt}));
  EXPECT_FALSE(check_stops());
}

TEST_F(KeyInterceptionTest, APauseEndsOnlyOnAKeyThatResumes) {
  EXPECT_FALSE(interception.on_key_event({0x45, kCtrl}));  // Ctrl+Num Lock
  // Keys that do not resume, then a letter's release, which does.
  keys.script = {{0x2A, 0}, {0x1D, kCtrl}, {0x3A, 0},           {0x52, 0},
                 {0x38, 0}, {0x45, kCtrl}, {0x1E | kRelease, 0}};
  EXPECT_FALSE(check_stops());
  EXPECT_FALSE(control.paused());
  EXPECT_EQ(keys.passed, (std::vector<bool>{true, true, false, false, false, false, false}));
}

TEST_F(KeyInterceptionTest, BreakWhilePausedOnlyResumesAndASecondOneStops) {
  EXPECT_FALSE(interception.on_key_event({0x45, kCtrl}));
  keys.script = {{0x46, kCtrl}};
  EXPECT_FALSE(check_stops());
  EXPECT_FALSE(interception.on_key_event({0x46, kCtrl}));
  EXPECT_TRUE(check_stops());
}

TEST_F(KeyInterceptionTest, CtrlPrtScWhilePausedSwitchesTheEchoAndResumes) {
  EXPECT_FALSE(interception.on_key_event({0x45, kCtrl}));
  keys.script = {{0x37, kCtrl}};
  EXPECT_FALSE(check_stops());
  EXPECT_TRUE(control.printer_echo());
  EXPECT_FALSE(control.paused());
  EXPECT_EQ(keys.passed, std::vector<bool>{false});
}

TEST_F(KeyInterceptionTest, RequestsAreTakenEchoThenPauseThenBreak) {
  // A break made together with a pause request: the pause is switched on,
  // then the break ends it and stops the program.
  control.request_break();
  control.request_pause();
  control.request_echo();
  EXPECT_TRUE(check_stops());
  EXPECT_TRUE(control.printer_echo());
  EXPECT_FALSE(control.paused());
  EXPECT_FALSE(control.anything_pending());
}

TEST_F(KeyInterceptionTest, AResumeRequestEndsAPauseAndOnlyAPause) {
  // Made while paused, as the host's continue signal comes in.
  control.request_pause();
  keys.while_idle = [&] {
    if (keys.idles == 3) control.request_resume();
  };
  EXPECT_FALSE(check_stops());
  EXPECT_FALSE(control.paused());
  EXPECT_EQ(keys.idles, 3);

  // Made together with the pause: the pause is taken first, then ended.
  control.request_pause();
  control.request_resume();
  EXPECT_FALSE(check_stops());
  EXPECT_FALSE(control.paused());

  // Made with no pause: nothing, and a later pause still holds until a key.
  keys.while_idle = nullptr;
  keys.idles = 0;
  control.request_resume();
  EXPECT_FALSE(check_stops());
  EXPECT_EQ(keys.idles, 0);
  control.request_pause();
  keys.script = {{0x1E, 0}};
  EXPECT_FALSE(check_stops());
  EXPECT_EQ(keys.idles, 1);
  EXPECT_FALSE(control.anything_pending());
}

}  // namespace
}  // namespace routecut

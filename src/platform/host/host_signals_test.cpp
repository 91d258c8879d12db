#include "platform/host/host_signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace routecut {
namespace {

class RecordingInterception : public KeyInterception {
 public:
  bool on_key_event(const KeyEvent& event) override {
    events.push_back(event);
    return true;
  }
  std::vector<KeyEvent> events;
};

int g_stops = 0;
int g_resumes = 0;

class HostSignalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_stops = 0;
    g_resumes = 0;
  }
  void TearDown() override { restore_host_signals(); }

  static void deliver(KeyInterception* interception) {
    deliver_host_signals(interception, {[] { ++g_stops; }, [] { ++g_resumes; }});
  }
};

TEST_F(HostSignalsTest, EachSignalMakesItsKeyOrRequest) {
  struct Case {
    int signal;
    std::uint8_t scan_code;  // of the key handed to the interception; 0 for none
    int stops;
    int resumes;
  };
  const Case cases[] = {
      {SIGINT, 0x46, 0, 0},   // Ctrl+Break
      {SIGTSTP, 0x45, 0, 0},  // Ctrl+Num Lock
      {SIGQUIT, 0x37, 0, 0},  // Ctrl+PrtSc
      {SIGTERM, 0, 1, 0},    {SIGHUP, 0, 1, 0},  {SIGUSR1, 0, 1, 0},
      {SIGUSR2, 0, 1, 0},    {SIGALRM, 0, 1, 0}, {SIGVTALRM, 0, 1, 0},
      {SIGPROF, 0, 1, 0},    {SIGPOLL, 0, 1, 0}, {SIGCONT, 0, 0, 1},
  };
  for (const Case& c : cases) {
    g_stops = 0;
    g_resumes = 0;
    RecordingInterception interception;
    deliver(&interception);
    ASSERT_EQ(std::raise(c.signal), 0);
    if (c.scan_code != 0) {
      ASSERT_EQ(interception.events.size(), 1U) << c.signal;
      EXPECT_EQ(interception.events[0].scan_code, c.scan_code) << c.signal;
      EXPECT_EQ(interception.events[0].shift, shift_state::kCtrl) << c.signal;
    } else {
      EXPECT_TRUE(interception.events.empty()) << c.signal;
    }
    EXPECT_EQ(g_stops, c.stops) << c.signal;
    EXPECT_EQ(g_resumes, c.resumes) << c.signal;
  }
}

TEST_F(HostSignalsTest, WithoutAnInterceptionTheKeysSignalsDoNothingButStayCaught) {
  RecordingInterception interception;
  deliver(&interception);
  deliver(nullptr);
  for (int signal : {SIGINT, SIGTSTP, SIGQUIT}) ASSERT_EQ(std::raise(signal), 0);
  EXPECT_TRUE(interception.events.empty());
  ASSERT_EQ(std::raise(SIGTERM), 0);
  EXPECT_EQ(g_stops, 1);
}

TEST_F(HostSignalsTest, RestoringGivesBackTheDispositionsFound) {
  struct sigaction before {};
  sigaction(SIGHUP, nullptr, &before);
  deliver(nullptr);
  struct sigaction during {};
  sigaction(SIGHUP, nullptr, &during);
  EXPECT_NE(during.sa_handler, before.sa_handler);
  restore_host_signals();
  struct sigaction after {};
  sigaction(SIGHUP, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
}  // namespace routecut

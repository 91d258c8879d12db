#include "platform/host/host_signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include "testing/counted_requests.h"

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

class HostSignalsTest : public ::testing::Test {
 protected:
  void TearDown() override { restore_host_signals(); }

  void deliver(KeyInterception* interception) { deliver_host_signals(interception, &requests); }

  CountedRequests requests;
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
      {SIGTERM, 0, 1, 0},    {SIGHUP, 0, 1, 0},    {SIGUSR1, 0, 1, 0},   {SIGUSR2, 0, 1, 0},
      {SIGALRM, 0, 1, 0},    {SIGVTALRM, 0, 1, 0}, {SIGPROF, 0, 1, 0},   {SIGPOLL, 0, 1, 0},
      {SIGXCPU, 0, 1, 0},    {SIGPWR, 0, 1, 0},    {SIGSTKFLT, 0, 1, 0}, {SIGRTMIN, 0, 1, 0},
      {SIGRTMAX, 0, 1, 0},   {SIGCONT, 0, 0, 1},
  };
  for (const Case& c : cases) {
    requests.breaks = 0;
    requests.resumes = 0;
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
    EXPECT_EQ(requests.breaks, c.stops) << c.signal;
    EXPECT_EQ(requests.resumes, c.resumes) << c.signal;
  }
}

// Once the run is over the keys' signals stay caught but give no key; the
// interrupt signal then makes the stop request, which ends the host's waits.
TEST_F(HostSignalsTest, WithoutAnInterceptionTheKeysSignalsGiveNoKeyButStayCaught) {
  RecordingInterception interception;
  deliver(&interception);
  deliver(nullptr);
  for (int signal : {SIGTSTP, SIGQUIT}) ASSERT_EQ(std::raise(signal), 0);
  EXPECT_EQ(requests.breaks, 0);
  ASSERT_EQ(std::raise(SIGINT), 0);
  EXPECT_EQ(requests.breaks, 1);
  ASSERT_EQ(std::raise(SIGTERM), 0);
  EXPECT_EQ(requests.breaks, 2);
  EXPECT_TRUE(interception.events.empty());
}

// An ending signal, or an interrupt that a process sent, ends every later
// wait for a key; the terminal's own interrupt key is a key like any other.
TEST_F(HostSignalsTest, EndingSignalsAndASentInterruptAreNoted) {
  struct Case {
    int signal;
    int code;  // as the kernel gives it: sent by a process, or made by the terminal
    bool noted;
  };
  const Case cases[] = {
      {SIGINT, SI_KERNEL, false}, {SIGTSTP, SI_USER, false}, {SIGQUIT, SI_USER, false},
      {SIGCONT, SI_USER, false},  {SIGINT, SI_USER, true},   {SIGINT, SI_QUEUE, true},
      {SIGTERM, SI_KERNEL, true}, {SIGHUP, SI_KERNEL, true}, {SIGRTMIN, SI_QUEUE, true},
  };
  for (const Case& c : cases) {
    RecordingInterception interception;
    deliver(&interception);
    EXPECT_FALSE(host_ending_signal_received());
    struct sigaction installed {};
    sigaction(c.signal, nullptr, &installed);
    ASSERT_NE(installed.sa_flags & SA_SIGINFO, 0) << c.signal;
    siginfo_t info{};
    info.si_signo = c.signal;
    info.si_code = c.code;
    installed.sa_sigaction(c.signal, &info, nullptr);
    EXPECT_EQ(host_ending_signal_received(), c.noted) << c.signal << " " << c.code;
    restore_host_signals();
  }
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

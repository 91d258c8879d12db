// Whole runs on the simulated machine: start-up, the driver's steps, and
// every way a run stops.
#include "startup/startup.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include "errors/break_check.h"
#include "platform/simulated/simulated_keyboard.h"
#include "platform/simulated/simulated_machine.h"

namespace routecut {
namespace {

constexpr std::uint16_t kRedirected = 0;  // a file: not a device
const std::string kNotices =
    "The input file will be renameed to *.TX_\r\n"
    "The input file name must be in 8.3 Dos format.\r\n";
const std::string kAsked = "The bgp table file specification = ? ROUTES.TXT\r\n";

std::string report(const std::string& text, const std::string& offset) {
  return "\r\n" + text + " in line No line number in module ROUTECUT at address 1A2F:" + offset +
         "\r\n";
}

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keyboard_control().reset();
    machine.set_device_information(kStandardInput, kRedirected);
    machine.set_device_information(kStandardOutput, kRedirected);
    machine.set_standard_input("ROUTES.TXT\r");
  }
  void TearDown() override { keyboard_control().reset(); }

  std::uint8_t run() { return run_program({machine, nullptr, {}}); }

  SimulatedMachine machine;
};

TEST_F(StartupTest, SystemsBefore210AreRefused) {
  struct Case {
    DosVersion version;
    std::string shown;
    std::uint8_t exit_code;
  };
  const Case cases[] = {
      {{1, 25}, "", 0},
      {{2, 0}, "\r\nrun-time error R6004\r\n- DOS 2.10 or later required", 255},
  };
  for (const Case& c : cases) {
    SimulatedMachine old;
    old.set_version(c.version);
    old.add_file("C:\\ROUTES.TXT", "*> 10.0.0.0/8\r\n");
    EXPECT_EQ(run_program({old, nullptr, {}}), c.exit_code);
    EXPECT_EQ(old.standard_output(), c.shown);
    EXPECT_TRUE(old.exists("C:\\ROUTES.TXT"));
    EXPECT_FALSE(old.exists("C:\\ROUTES.TX_"));
  }
}

TEST_F(StartupTest, ARunOnSystem210Goes) {
  machine.set_version({2, 10});
  machine.add_file("C:\\ROUTES.TXT", "*> 10.0.0.0/8\r\n");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(machine.standard_output(), kNotices + kAsked + "10.0.0.0/8\r\n");
}

constexpr std::uint32_t kFixedDataAndStack = 65536 - 60304;

TEST_F(StartupTest, TooLittleMemoryForTheStoreEndsWithOutOfMemory) {
  machine.set_granted_memory(kFixedDataAndStack + 5);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(machine.standard_output(), "Out of memory");
  EXPECT_TRUE(machine.break_checking());
  EXPECT_EQ(machine.count(SimulatedCall::rename), 0U);
}

// One byte more is a store of 6 bytes, and the run starts on it: a reply of 10
// characters does not fit and is asked again, one of 6 fits the store exactly,
// and the backup name's first part then finds no room.
TEST_F(StartupTest, TheSmallestStoreStartsTheRunAndHoldsSixBytes) {
  machine.set_granted_memory(kFixedDataAndStack + 6);
  machine.set_standard_input("ROUTES.TXT\rABCDEF\r");
  EXPECT_EQ(run(), 255);
  EXPECT_EQ(machine.standard_output(), kNotices + kAsked +
                                           "\r\nOut of string space\r\nRedo from start\r\n" +
                                           "The bgp table file specification = ? ABCDEF\r\n" +
                                           report("Out of string space", "008E"));
  EXPECT_EQ(machine.count(SimulatedCall::rename), 0U);
}

TEST_F(StartupTest, BreakCheckingIsSetBackAtEveryEnd) {
  for (bool before : {true, false}) {
    SimulatedMachine m;
    m.set_break_checking(before);
    m.set_device_information(kStandardInput, kRedirected);
    m.set_device_information(kStandardOutput, kRedirected);
    m.set_standard_input("MISSING.TXT\r");
    EXPECT_EQ(run_program({m, nullptr, {}}), 255);
    EXPECT_EQ(m.break_checking(), before);
  }
}

TEST_F(StartupTest, DiskFullWhileWritingKeepsWhatTheSystemTook) {
  std::string table;
  for (int i = 0; i < 200; ++i) table += "*> 10." + std::to_string(i) + ".0.0/16  192.0.2.1\r\n";
  machine.add_file("C:\\ROUTES.TXT", table);
  machine.set_free_space('C', 700);
  EXPECT_EQ(run(), 255);
  const std::string written = *machine.file("C:\\ROUTES.TXT");
  // The first 512-byte block was taken whole, the second only in part.
  EXPECT_EQ(written.size(), 700U);
  EXPECT_EQ(written.substr(0, 26), "10.0.0.0/16\r\n10.1.0.0/16\r\n");
  const std::string& shown = machine.standard_output();
  EXPECT_EQ(shown.substr(shown.size() - report("Disk full", "0135").size()),
            report("Disk full", "0135"));
}

TEST_F(StartupTest, AFailureWhileTheStopSequenceClosesIsReportedOnce) {
  // Few enough lines that they are still in the buffer when the run ends,
  // and a disk with room for none of them.
  machine.add_file("C:\\ROUTES.TXT", "*> 10.0.0.0/8\r\n*> 10.1.0.0/16\r\n");
  machine.set_free_space('C', 5);
  EXPECT_EQ(run(), 255);
  EXPECT_EQ(machine.standard_output(),
            kNotices + kAsked + "10.0.0.0/8\r\n10.1.0.0/16\r\n" + report("Disk full", "0179"));
  EXPECT_EQ(*machine.file("C:\\ROUTES.TXT"), "10.0.");
  EXPECT_EQ(machine.open_handle_count(), 5U);  // only the standard devices are left open
}

TEST_F(StartupTest, ABreakDuringTheLoopStopsAtTheNextCheckWithEverythingWritten) {
  std::string table;
  for (int i = 0; i < 100; ++i) table += "*> 10." + std::to_string(i) + ".0.0/16\r\n";
  machine.add_file("C:\\ROUTES.TXT", table);
  // The break arrives while the fortieth line is shown.
  int shown_lines = 0;
  machine.on_standard_output([&](std::string_view bytes) {
    if (bytes.find('\n') != std::string_view::npos && ++shown_lines == 43) {
      keyboard_control().request_break();
    }
  });
  EXPECT_EQ(run(), 0);
  std::string expected_list;
  for (int i = 0; i < 40; ++i) expected_list += "10." + std::to_string(i) + ".0.0/16\r\n";
  EXPECT_EQ(*machine.file("C:\\ROUTES.TXT"), expected_list);
  EXPECT_EQ(machine.standard_output(), kNotices + kAsked + expected_list + "*Break*");
}

TEST_F(StartupTest, ACriticalErrorOfTheConsoleTestsStopsThroughTheStopSequence) {
  // Both handles are the console, but a failed test finds neither one so:
  // the report is written and no key is waited for.
  const std::uint16_t kConsole =
      device_info::kCharacterDevice | device_info::kConsoleInput | device_info::kConsoleOutput;
  for (int failing_call = 0; failing_call < 2; ++failing_call) {
    SimulatedMachine m;
    m.set_device_information(kStandardInput, kConsole);
    m.set_device_information(kStandardOutput, kConsole);
    m.set_break_checking(true);
    m.add_file("C:\\ROUTES.TXT", "*> 10.0.0.0/8\r\n");
    m.inject({.call = SimulatedCall::device_information,
              .skip = failing_call,
              .critical = CriticalError{critical_error::kNotReady, false, true}});
    SimulatedKeyboard keyboard;
    EXPECT_EQ(run_program({m, &keyboard, {}}), 255) << failing_call;
    EXPECT_TRUE(m.faults_delivered());
    EXPECT_EQ(m.standard_output(), report("Device timeout", "0000")) << failing_call;
    EXPECT_TRUE(m.break_checking()) << failing_call;
    EXPECT_EQ(m.count(SimulatedCall::rename), 0U);
    EXPECT_EQ(m.open_handle_count(), 5U);
  }
}

TEST_F(StartupTest, TheHostRunningOutOfResourcesIsOutOfMemory) {
  std::string table;
  for (int i = 0; i < 10; ++i) table += "*> 10." + std::to_string(i) + ".0.0/16\r\n";
  const std::function<void()> failures[] = {
      [] { throw std::bad_alloc(); },
      [] {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      },
  };
  for (const auto& fail : failures) {
    keyboard_control().reset();
    SimulatedMachine m;
    m.set_device_information(kStandardInput, kRedirected);
    m.set_device_information(kStandardOutput, kRedirected);
    m.set_standard_input("ROUTES.TXT\r");
    m.add_file("C:\\ROUTES.TXT", table);
    // The host fails while the fifth line is shown, in the step that shows it.
    int lines = 0;
    m.on_standard_output([&](std::string_view bytes) {
      if (bytes.find('\n') != std::string_view::npos && ++lines == 7) fail();
    });
    EXPECT_EQ(run_program({m, nullptr, {}}), 255);
    const std::string& shown = m.standard_output();
    const std::string wanted = report("Out of memory", "0147");
    ASSERT_GE(shown.size(), wanted.size());
    EXPECT_EQ(shown.substr(shown.size() - wanted.size()), wanted);
    // The lines written before the failure reached the file at the close.
    EXPECT_EQ(m.file("C:\\ROUTES.TXT")->substr(0, 13), "10.0.0.0/16\r\n");
    EXPECT_EQ(m.open_handle_count(), 5U);
  }
}

TEST_F(StartupTest, AFaultOfTheProgramItselfIsNotTakenForARunTimeError) {
  machine.add_file("C:\\ROUTES.TXT", "*> 10.0.0.0/8\r\n");
  machine.on_standard_output([](std::string_view) { throw std::logic_error("fault"); });
  EXPECT_THROW((void)run(), std::logic_error);
}

}  // namespace
}  // namespace routecut

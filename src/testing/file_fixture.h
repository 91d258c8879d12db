// The file services on a simulated machine, for the tests of this folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "errors/run_time_error.h"
#include "files/files.h"
#include "platform/simulated/simulated_machine.h"
#include "strings/string_store.h"
#include "testing/error_of.h"

namespace routecut {

class FileTest : public ::testing::Test {
 protected:
  // A critical error stops the step as "Disk not ready", whatever its kind.
  void install_critical_error_handler() {
    machine.exchange_critical_error_handler(
        [](const CriticalError&) { raise_error(error::kDiskNotReady); });
  }

  // The bytes of a file of the machine; fails the test when there is none.
  std::string contents(std::string_view path) {
    const auto bytes = machine.file(path);
    EXPECT_TRUE(bytes.has_value()) << path;
    return bytes.value_or("");
  }

  SimulatedMachine machine;
  StringStore store;
  Files files{machine, store};
};

}  // namespace routecut

// The representative conversion that the fault and break sweeps run again and
// again, each time with one thing going wrong, and the checks of what such a
// run may leave behind.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "platform/simulated/simulated_machine.h"
#include "testing/plain_conversion.h"

namespace routecut::testing {

inline constexpr std::string_view kRepresentativeTable = "C:\\WORK\\ROUTES.TXT";
inline constexpr std::string_view kRepresentativeBackup = "C:\\WORK\\ROUTES.TX_";

// A table of well over a hundred routes, with the lines a real listing has
// around them, whose prefix list fills several 512-byte blocks; the reply
// names it in the current directory C:\WORK, beside a file and a directory
// that no run may touch. Standard input and output are redirected.
class RepresentativeRun {
 public:
  RepresentativeRun();

  // A machine set up for the run, before it starts.
  void prepare(SimulatedMachine& machine) const;
  // Runs the program on a prepared machine; the exit code.
  static std::uint8_t run(SimulatedMachine& machine);

  [[nodiscard]] const std::string& table() const { return table_; }
  [[nodiscard]] const PlainReading& reading() const { return reading_; }
  // The prefix list of the whole table.
  [[nodiscard]] const std::string& list() const { return list_; }

  // The table's bytes exist exactly once, under its own name or the backup
  // name; under its own name there is otherwise nothing or a byte prefix of
  // the whole prefix list; no other file or directory changed.
  [[nodiscard]] ::testing::AssertionResult files_survive(const SimulatedMachine& machine) const;

 private:
  std::string table_;
  PlainReading reading_;
  std::string list_;
  std::map<std::string, std::string> files_before_;
  std::set<std::string> directories_before_;
};

// Every handle that an open or a create gave was closed exactly once, by a
// close call that the run made (whether the system then managed it or not).
[[nodiscard]] ::testing::AssertionResult each_handle_closed_once(const SimulatedMachine& machine);

}  // namespace routecut::testing

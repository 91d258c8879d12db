/*
 * Builds one fixed routing table and the prefix list expected from it, sets up simulated machines
 * to convert it, and judges what a run left behind. The constructor prepares a machine of its own
 * and keeps its files and directories as the state to compare against. A caller prepares a fresh
 * machine, runs the program on it, then hands the same machine to the two checks, which look at
 * its final files and its log of calls.
 */
#include "testing/representative_run.h"

#include <cstdio>

#include "startup/startup.h"

namespace routecut::testing {
namespace {

constexpr int kRoutes = 120;
constexpr std::uint16_t kRedirected = 0;  // a file: not a device

std::string make_table() {
  std::string table =
      "BGP table version is 4711, local router ID is 192.0.2.254\r\n"
      "Status codes: s suppressed, d damped, h history, * valid, > best, i - internal\r\n"
      "\r\n"
      "   Network          Next Hop            Metric LocPrf Weight Path\r\n";
  char line[96];
  for (int i = 0; i < kRoutes; ++i) {
    std::snprintf(line, sizeof line, "*> 10.%d.%d.0/24%s192.0.2.%d  0 100 0 65%03d i\r\n", i / 16,
                  i % 16 * 16, i % 7 == 0 ? "\t" : "    ", i % 250, i);
    table += line;
    // A second path to every tenth network, with its network column blank.
    if (i % 10 == 0) table += "*                   198.51.100.9         0 65001 {100,200} i\r\n";
  }
  return table + "\r\nTotal number of prefixes " + std::to_string(kRoutes) + "\r\n";
}

}  // namespace

// The initialisers build on each other, so the members must stay declared in the order table_,
// reading_, list_. prepare reads table_, so it can run only after them.
RepresentativeRun::RepresentativeRun()
    : table_(make_table()), reading_(read_plainly(table_)), list_(plain_prefix_list(reading_)) {
  SimulatedMachine machine;
  prepare(machine);
  files_before_ = machine.files();
  directories_before_ = machine.directories();
}

// The constructor's snapshot comes from this same setup, so a file or directory added here becomes
// part of the expected state without further change.
void RepresentativeRun::prepare(SimulatedMachine& machine) const {
  machine.set_current_directory('C', "WORK");
  machine.add_file(kRepresentativeTable, table_);
  machine.add_file("C:\\WORK\\NOTES.TXT", "*> 10.0.0.0/8\r\n");
  machine.add_directory("C:\\WORK\\OLD");
  machine.set_device_information(kStandardInput, kRedirected);
  machine.set_device_information(kStandardOutput, kRedirected);
  machine.set_standard_input("ROUTES.TXT\r");
}

std::uint8_t RepresentativeRun::run(SimulatedMachine& machine) {
  return run_program({machine, nullptr, {}});
}

::testing::AssertionResult RepresentativeRun::files_survive(const SimulatedMachine& machine) const {
  if (machine.directories() != directories_before_) {
    return ::testing::AssertionFailure() << "the directories changed";
  }
  // A copy, because the branch below turns it back into the state before the run, leaving one
  // comparison at the end to catch every other change.
  std::map<std::string, std::string> files = machine.files();
  const std::string table_key(kRepresentativeTable);
  const std::string backup_key(kRepresentativeBackup);
  const auto backup_file = files.find(backup_key);
  const auto table_file = files.find(table_key);
  if (backup_file != files.end()) {
    if (backup_file->second != table_) {
      return ::testing::AssertionFailure() << "the backup differs from the table";
    }
    // An empty file passes as a prefix; one longer than the whole list fails, since compare then
    // sees unequal lengths.
    if (table_file != files.end() &&
        list_.compare(0, table_file->second.size(), table_file->second) != 0) {
      return ::testing::AssertionFailure()
             << "the prefix list is not a byte prefix of the whole one: " << table_file->second;
    }
    if (table_file != files.end()) files.erase(table_file);
    files.erase(backup_key);
    files[table_key] = table_;
  } else if (table_file == files.end() || table_file->second != table_) {
    return ::testing::AssertionFailure() << "the table is lost";
  }
  if (files != files_before_) return ::testing::AssertionFailure() << "another file changed";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult each_handle_closed_once(const SimulatedMachine& machine) {
  // Handles given and not yet closed; a number may be given again once its close has removed it.
  std::set<DosHandle> open;
  for (const LoggedCall& call : machine.calls()) {
    const bool opens = call.call == SimulatedCall::open || call.call == SimulatedCall::create;
    if (opens && call.error == 0 && !call.critical) {
      if (!open.insert(call.value).second) {
        return ::testing::AssertionFailure() << "handle " << call.value << " given twice";
      }
    } else if (call.call == SimulatedCall::close && call.handle >= kFirstFileHandle) {
      // Nothing to erase means the handle was closed before or was never given. The call's error
      // is not consulted, so a failed close counts too.
      if (open.erase(call.handle) == 0) {
        return ::testing::AssertionFailure() << "handle " << call.handle << " closed twice";
      }
    }
  }
  if (!open.empty()) {
    return ::testing::AssertionFailure() << "handle " << *open.begin() << " never closed";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace routecut::testing

// The fault sweep: the representative conversion is run once to list its
// system calls, and then once for every call that reaches the drive and
// every way that call can fail, with only that call failing. Each run must
// stop with exit code 255 and the report that the services' error tables
// give for that failure at that step of the driver (or, where the program
// passes over a failure, end as the clean run does), and leave the files as
// a stopped run may. The calls on the console are swept for their refusals
// and, for the reply and standard output, their critical errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "errors/break_check.h"
#include "errors/message_table.h"
#include "errors/run_time_error.h"
#include "platform/simulated/simulated_machine.h"
#include "testing/representative_run.h"

namespace routecut {
namespace {

using testing::kRepresentativeBackup;
using testing::kRepresentativeTable;
using testing::RepresentativeRun;

// The driver's steps that meet the drive, by the return point its report names.
namespace step {
constexpr std::uint16_t kFirstNotice = 0x0036;
constexpr std::uint16_t kSecondNotice = 0x004B;
constexpr std::uint16_t kAsk = 0x0063;
constexpr std::uint16_t kRename = 0x00A3;
constexpr std::uint16_t kOpenBackup = 0x00BD;
constexpr std::uint16_t kOpenPrefixList = 0x00D7;
constexpr std::uint16_t kEndTest = 0x00EF;
constexpr std::uint16_t kReadItem = 0x0108;
constexpr std::uint16_t kWriteLine = 0x0135;
constexpr std::uint16_t kShowLine = 0x0147;
constexpr std::uint16_t kCloseBackup = 0x0160;
constexpr std::uint16_t kClosePrefixList = 0x0179;
}  // namespace step

constexpr std::size_t kBlock = 512;

std::string report(ErrorNumber number, std::uint16_t offset) {
  char address[16];
  std::snprintf(address, sizeof address, "1A2F:%04X", offset);
  return "\r\n" + std::string(error_text(number)) +
         " in line No line number in module ROUTECUT at address " + address + "\r\n";
}

// One way a call fails.
struct FailureKind {
  std::string name;
  SimulatedFault fault;  // its call, path and skip are filled in per call
  // For a critical error, the run-time error of the critical-error table.
  std::optional<ErrorNumber> critical_error{};
};

// The rows of the critical-error table, each with what it raises.
std::vector<FailureKind> critical_kinds() {
  using namespace critical_error;
  const auto on_disk = [](std::uint8_t code) { return CriticalError{code, true, false}; };
  return {
      {"write-protected", {.critical = on_disk(kWriteProtected)}, error::kPermissionDenied},
      {"bad unit", {.critical = on_disk(kBadUnit)}, error::kDeviceUnavailable},
      {"not ready", {.critical = on_disk(kNotReady)}, error::kDiskNotReady},
      {"unknown medium", {.critical = on_disk(kUnknownMedium)}, error::kDiskMediaError},
      {"out of paper", {.critical = on_disk(kOutOfPaper)}, error::kOutOfPaper},
      {"write fault", {.critical = on_disk(kWriteFault)}, error::kDeviceFault},
      {"general failure", {.critical = on_disk(kGeneralFailure)}, error::kDeviceIoError},
      {"not ready on a character device",
       {.critical = CriticalError{kNotReady, false, true}},
       error::kDeviceTimeout},
      {"unknown medium on a character device",
       {.critical = CriticalError{kUnknownMedium, false, true}},
       error::kDeviceIoError},
      // Neither a disk drive nor a character device counts as a disk drive.
      {"not ready on another device",
       {.critical = CriticalError{kNotReady, false, false}},
       error::kDiskNotReady},
      {"sharing violation",
       {.extended_error = dos_error::kSharingViolation, .critical = on_disk(kGeneralFailure)},
       error::kPermissionDenied},
  };
}

FailureKind refusal(std::uint16_t code, std::uint16_t extended = 0) {
  return {"error " + std::to_string(code) + "/" + std::to_string(extended),
          {.error = code, .extended_error = extended}};
}

// The refusals each call can meet, besides the critical errors.
std::vector<FailureKind> refusals_of(const LoggedCall& call) {
  using namespace dos_error;
  const FailureKind access_denied = refusal(kAccessDenied);
  const FailureKind sharing = refusal(kAccessDenied, kSharingViolation);
  const FailureKind lock = refusal(kAccessDenied, kLockViolation);
  switch (call.call) {
    case SimulatedCall::drive_free_space:
    case SimulatedCall::current_directory:
      return {refusal(kInvalidDrive)};
    case SimulatedCall::rename:
      return {refusal(kFileNotFound), refusal(kPathNotFound), access_denied,
              refusal(kNotSameDevice), refusal(kSharingViolation)};
    case SimulatedCall::open:
      return {refusal(kFileNotFound),
              refusal(kPathNotFound),
              refusal(kTooManyOpenFiles),
              access_denied,
              sharing,
              lock,
              refusal(kInvalidHandle)};
    case SimulatedCall::create:
      return {refusal(kFileNotFound), access_denied, refusal(kAccessDenied, kCannotMake), sharing,
              refusal(kTooManyOpenFiles)};
    case SimulatedCall::read:
    case SimulatedCall::close:
      return {access_denied, sharing, lock, refusal(kInvalidHandle)};
    case SimulatedCall::write: {
      std::vector<FailureKind> kinds = {access_denied, sharing, lock};
      if (call.size > 0) {
        kinds.push_back({"short write", {.taken = call.size - 1}});
        kinds.push_back({"nothing written", {.taken = 0}});
      }
      return kinds;
    }
    case SimulatedCall::seek_end:
    case SimulatedCall::device_information:
      return {refusal(kInvalidHandle)};
    default:
      return {};
  }
}

// How a faulted run must end: with this run-time error at this step, or as
// the clean run does, less the bytes of standard output that a failed write
// to the console lost.
struct Expected {
  std::optional<ErrorNumber> error;
  std::uint16_t step = 0;
  std::size_t lost_at = 0;
  std::size_t lost = 0;
};

ErrorNumber access_refusal(const SimulatedFault& fault) {
  return fault.extended_error == dos_error::kSharingViolation ||
                 fault.extended_error == dos_error::kLockViolation
             ? error::kPermissionDenied
             : error::kPathFileAccessError;
}

// Where each call of the clean run stands in the driver, worked out from the
// log's landmarks and from the plain reading of the table and its list.
class CallSteps {
 public:
  CallSteps(const RepresentativeRun& run, const std::vector<LoggedCall>& calls)
      : run_(run), calls_(calls) {
    const std::string table = SimulatedFileSystem::key_of(kRepresentativeTable);
    const std::string backup = SimulatedFileSystem::key_of(kRepresentativeBackup);
    for (std::size_t i = 0; i < calls.size(); ++i) {
      const LoggedCall& call = calls[i];
      if (call.call == SimulatedCall::rename) rename_ = i;
      if (call.call == SimulatedCall::device_information && call.path == backup && !backup_open_) {
        backup_open_ = i;
      }
      if (call.call == SimulatedCall::device_information && call.path == table && !list_open_) {
        list_open_ = i;
      }
    }
    // The list's buffer goes out each time it is full and more bytes come,
    // at the write of a line; the rest goes out when it is closed. The first
    // time, a write of nothing cuts the file first.
    for (std::size_t end = kBlock; end < run.list().size(); end += kBlock) {
      add_flush(step::kWriteLine, kBlock);
    }
    add_flush(step::kClosePrefixList, run.list().size() % kBlock == 0 && !run.list().empty()
                                          ? kBlock
                                          : run.list().size() % kBlock);
  }

  // The step of call i and what its failure gives.
  [[nodiscard]] Expected expected(std::size_t i, const FailureKind& kind) const {
    const LoggedCall& call = calls_[i];
    const SimulatedFault& fault = kind.fault;
    const std::uint16_t at = step_of(i);
    if (kind.critical_error) return {kind.critical_error, at};
    if (fault.taken) return {error::kDiskFull, at};
    using namespace dos_error;
    switch (call.call) {
      case SimulatedCall::drive_free_space:
      case SimulatedCall::current_directory:
        return {error::kDeviceUnavailable, at};
      case SimulatedCall::rename:
        switch (fault.error) {
          case kFileNotFound:
            return {error::kFileNotFound, at};
          case kPathNotFound:
            return {error::kPathNotFound, at};
          case kAccessDenied:
            return {error::kFileAlreadyExists, at};
          case kNotSameDevice:
            return {error::kRenameAcrossDisks, at};
          default:
            return {error::kIllegalFunctionCall, at};
        }
      case SimulatedCall::open:
        return {open_error(i, fault), at};
      case SimulatedCall::create:
        if (fault.error == kAccessDenied) {
          return {fault.extended_error == kCannotMake ? error::kTooManyFiles
                                                      : error::kPathFileAccessError,
                  at};
        }
        return {fault.error == kFileNotFound ? error::kFileNotFound : error::kTooManyFiles, at};
      case SimulatedCall::close:
        // The close of the handle a create gave is not tested.
        if (at == step::kOpenPrefixList) return {};
        return {access_refusal(fault), at};
      case SimulatedCall::read:
      case SimulatedCall::write:
        return {access_refusal(fault), at};
      case SimulatedCall::seek_end:
        return {error::kBadRecordNumber, at};
      default:
        // A file whose device information cannot be had is taken as a file.
        return {};
    }
  }

 private:
  void add_flush(std::uint16_t at, std::size_t bytes) {
    if (list_writes_.empty()) list_writes_.push_back(at);
    if (bytes > 0) list_writes_.push_back(at);
  }

  [[nodiscard]] std::uint16_t step_of(std::size_t i) const {
    const LoggedCall& call = calls_[i];
    if (i <= rename_) return step::kRename;
    if (i <= backup_open_.value_or(0)) return step::kOpenBackup;
    if (i <= list_open_.value_or(0)) return step::kOpenPrefixList;
    const std::string backup = SimulatedFileSystem::key_of(kRepresentativeBackup);
    switch (call.call) {
      case SimulatedCall::read:
        return read_step(ordinal(i));
      case SimulatedCall::write:
        return list_writes_.at(ordinal(i));
      case SimulatedCall::close:
        return call.path == backup ? step::kCloseBackup : step::kClosePrefixList;
      default:
        return step::kClosePrefixList;
    }
  }

  // How many calls of the same kind on the same file came before call i.
  [[nodiscard]] std::size_t ordinal(std::size_t i) const {
    std::size_t before = 0;
    for (std::size_t j = 0; j < i; ++j) {
      before += calls_[j].call == calls_[i].call && calls_[j].path == calls_[i].path ? 1 : 0;
    }
    return before;
  }

  // Block r of the backup is read by the first reading step that asks for
  // its first byte; the read that finds the end, by the first that asks for
  // the byte after the last.
  [[nodiscard]] std::uint16_t read_step(std::size_t r) const {
    const std::size_t first_byte = std::min(r * kBlock, run_.table().size());
    const std::vector<std::size_t>& reach = run_.reading().reach;
    for (std::size_t s = 0; s < reach.size(); ++s) {
      if (reach[s] > first_byte) return s % 2 == 0 ? step::kEndTest : step::kReadItem;
    }
    ADD_FAILURE() << "a read that no step of the plain reading asks for";
    return 0;
  }

  // The first open of the prefix list finds no file; that is no failure.
  [[nodiscard]] ErrorNumber open_error(std::size_t i, const SimulatedFault& fault) const {
    using namespace dos_error;
    if (step_of(i) == step::kOpenBackup) {
      switch (fault.error) {
        case kPathNotFound:
          return error::kPathNotFound;
        case kTooManyOpenFiles:
          return error::kTooManyFiles;
        case kAccessDenied:
          return access_refusal(fault);
        default:
          return error::kFileNotFound;
      }
    }
    const bool after_creation = calls_[i].error == kNone;
    switch (fault.error) {
      case kPathNotFound:
        return after_creation ? error::kTooManyFiles : error::kPathNotFound;
      case kFileNotFound:
        return after_creation ? error::kFileNotFound : error::kTooManyFiles;
      case kAccessDenied:
        return access_refusal(fault);
      default:
        return error::kTooManyFiles;
    }
  }

  const RepresentativeRun& run_;
  const std::vector<LoggedCall>& calls_;
  std::size_t rename_ = 0;
  std::optional<std::size_t> backup_open_;
  std::optional<std::size_t> list_open_;
  std::vector<std::uint16_t> list_writes_;
};

bool reaches_drive(const LoggedCall& call) {
  return SimulatedFileSystem::drive_of(call.path).has_value();
}

// The driver step of a write to standard output, by where its bytes stand
// in what the clean run showed: the two notices, the question with the
// reply, then the items.
std::uint16_t console_write_step(std::string_view shown, std::size_t at) {
  const std::size_t first_notice = shown.find("\r\n") + 2;
  const std::size_t second_notice = shown.find("\r\n", first_notice) + 2;
  const std::size_t question = shown.find("\r\n", second_notice) + 2;
  if (at < first_notice) return step::kFirstNotice;
  if (at < second_notice) return step::kSecondNotice;
  return at < question ? step::kAsk : step::kShowLine;
}

// How a call on the console can fail, and what that gives: a reply that
// cannot be read ends like a redirected input that ends; a failed write to
// standard output is passed over; so is device information that cannot be
// had, for handles already redirected. A critical error stops the step that
// met it, as anywhere.
std::vector<std::pair<FailureKind, Expected>> console_failures(const SimulatedMachine& clean,
                                                               std::size_t i) {
  const std::vector<LoggedCall>& calls = clean.calls();
  const LoggedCall& call = calls[i];
  std::vector<std::pair<FailureKind, Expected>> failures;
  const auto add_critical_errors = [&](std::uint16_t at_step) {
    const std::vector<FailureKind> kinds = critical_kinds();
    std::transform(kinds.begin(), kinds.end(), std::back_inserter(failures),
                   [at_step](const FailureKind& kind) {
                     return std::pair{kind, Expected{kind.critical_error, at_step}};
                   });
  };
  switch (call.call) {
    case SimulatedCall::read:
      failures.push_back(
          {refusal(dos_error::kAccessDenied), {error::kInputPastEndOfFile, step::kAsk}});
      add_critical_errors(step::kAsk);
      break;
    case SimulatedCall::write: {
      std::size_t at = 0;
      for (std::size_t j = 0; j < i; ++j) {
        if (calls[j].call == SimulatedCall::write && calls[j].path == call.path) {
          at += calls[j].value;
        }
        if (calls[j].call == SimulatedCall::direct_console_output) ++at;
      }
      failures.push_back(
          {refusal(dos_error::kAccessDenied), {.error = {}, .lost_at = at, .lost = call.size}});
      if (call.size > 0) {
        failures.push_back({{"short write", {.taken = call.size - 1}},
                            {.error = {}, .lost_at = at + call.size - 1, .lost = 1}});
      }
      add_critical_errors(console_write_step(clean.standard_output(), at));
      break;
    }
    case SimulatedCall::device_information:
      failures.push_back({refusal(dos_error::kInvalidHandle), {}});
      break;
    default:
      break;
  }
  return failures;
}

class FaultSweepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keyboard_control().reset();
    run_.prepare(clean_);
    ASSERT_EQ(RepresentativeRun::run(clean_), 0);
    ASSERT_EQ(*clean_.file(kRepresentativeTable), run_.list());
    ASSERT_GE(run_.list().size(), 3 * kBlock);
  }
  void TearDown() override { keyboard_control().reset(); }

  // Runs again with call i failing in this way, and checks how the run ends.
  void fail_call(std::size_t i, FailureKind kind, const Expected& expected) {
    const std::vector<LoggedCall>& calls = clean_.calls();
    const LoggedCall& call = calls[i];
    SCOPED_TRACE("call " + std::to_string(i) + " on " + call.path + ": " + kind.name);
    kind.fault.call = call.call;
    kind.fault.path = call.path;
    kind.fault.skip = 0;
    for (std::size_t j = 0; j < i; ++j) {
      kind.fault.skip += calls[j].call == call.call && calls[j].path == call.path ? 1 : 0;
    }
    keyboard_control().reset();
    SimulatedMachine machine;
    run_.prepare(machine);
    machine.inject(kind.fault);
    const std::uint8_t exit_code = RepresentativeRun::run(machine);
    ++faulted_runs_;
    ASSERT_TRUE(machine.faults_delivered());
    const std::string& shown = machine.standard_output();
    if (expected.error) {
      EXPECT_EQ(exit_code, 255);
      const std::string tail = report(*expected.error, expected.step);
      ASSERT_GE(shown.size(), tail.size());
      EXPECT_EQ(shown.substr(shown.size() - tail.size()), tail);
      // Before the report: what the clean run showed up to the failure.
      const std::size_t before = shown.size() - tail.size();
      EXPECT_EQ(clean_.standard_output().compare(0, before, shown, 0, before), 0);
    } else {
      EXPECT_EQ(exit_code, 0);
      std::string clean_shown = clean_.standard_output();
      EXPECT_EQ(shown, clean_shown.erase(expected.lost_at, expected.lost));
      EXPECT_EQ(machine.files(), clean_.files());
    }
    EXPECT_TRUE(run_.files_survive(machine));
    EXPECT_TRUE(testing::each_handle_closed_once(machine));
  }

  RepresentativeRun run_;
  SimulatedMachine clean_;
  std::size_t faulted_runs_ = 0;
};

TEST_F(FaultSweepTest, EveryCallThatReachesTheDriveFailsInEveryWayItCan) {
  const std::vector<LoggedCall>& calls = clean_.calls();
  const CallSteps steps(run_, calls);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const LoggedCall& call = calls[i];
    if (!reaches_drive(call)) continue;
    std::vector<FailureKind> kinds = refusals_of(call);
    const std::vector<FailureKind> criticals = critical_kinds();
    kinds.insert(kinds.end(), criticals.begin(), criticals.end());
    for (const FailureKind& kind : kinds) {
      // A call that failed in the clean run failing the same way changes nothing.
      if (kind.fault.error != 0 && kind.fault.error == call.error) continue;
      fail_call(i, kind, steps.expected(i, kind));
    }
  }
  const auto on_drive = std::count_if(calls.begin(), calls.end(), reaches_drive);
  std::printf(
      "fault sweep of the drive: a table of %zu bytes, a prefix list of %zu; %zu system"
      " calls in the representative run, %td of them on the drive; %zu faulted runs\n",
      run_.table().size(), run_.list().size(), calls.size(), on_drive, faulted_runs_);
}

TEST_F(FaultSweepTest, EveryCallOnTheConsoleFailsAsTheConsoleAllows) {
  const std::vector<LoggedCall>& calls = clean_.calls();
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].path != "CON") continue;
    for (const auto& [kind, expected] : console_failures(clean_, i)) fail_call(i, kind, expected);
  }
  std::printf("fault sweep of the console: %zu faulted runs\n", faulted_runs_);
}

}  // namespace
}  // namespace routecut

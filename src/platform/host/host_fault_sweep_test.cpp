// The host's fault sweep: the representative conversion runs on the real host
// in a temporary folder, once to list its system calls, and then once for
// every call and every way Linux can fail it, with only that call failing.
//
// What a failure must give is read from the system services' calls: the
// first call whose outcome differs from the clean run's must have the
// outcome that the host's error table gives for the errno, and the run must
// then end exactly as the same run on the simulated machine does when that
// call fails in that way, report, exit code and files alike (the simulated
// sweeps hold the simulated runs to the services' error tables). A failure
// that changes no outcome, one that the host passes over or retries, must
// leave the run as the clean run ends. Every run must also leave the table's
// bytes exactly once, the prefix list a byte prefix of the whole one, every
// descriptor closed, no room reserved past a file's end, and nothing else in
// the folder changed.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "errors/break_check.h"
#include "platform/host/host_dos.h"
#include "platform/host/host_errors.h"
#include "platform/host/host_file_descriptor.h"
#include "platform/host/host_waits.h"
#include "platform/simulated/simulated_machine.h"
#include "startup/startup.h"
#include "testing/host/faulty_calls.h"
#include "testing/host/room.h"
#include "testing/host/temporary_folder.h"
#include "testing/representative_run.h"

namespace routecut {
namespace {

constexpr const char* kNotes = "*> 10.0.0.0/8\r\n";

// One call of the system services, with its outcome.
struct ServiceCall {
  SimulatedCall call{};
  std::string path;  // as the simulated machine names it: the path, or the file of the handle
  DosResult result;
  std::uint16_t extended = 0;
  std::optional<CriticalError> critical;  // met instead of a result

  bool operator==(const ServiceCall& other) const {
    const auto critical_code = [](const ServiceCall& c) {
      return c.critical ? std::optional<std::uint8_t>(c.critical->code) : std::nullopt;
    };
    return call == other.call && path == other.path && result.error == other.result.error &&
           result.value == other.result.value && extended == other.extended &&
           critical_code(*this) == critical_code(other);
  }
};

// The system services of another system, each call noted with its outcome.
class NotedDos final : public Dos {
 public:
  explicit NotedDos(Dos& dos) : dos_(dos) {
    paths_[kStandardInput] = paths_[kStandardOutput] = paths_[2] = "CON";
  }

  [[nodiscard]] const std::vector<ServiceCall>& calls() const { return calls_; }

  DosVersion version() override { return dos_.version(); }
  std::uint32_t granted_memory() override { return dos_.granted_memory(); }
  bool break_checking() override { return dos_.break_checking(); }
  void set_break_checking(bool on) override { dos_.set_break_checking(on); }
  bool network_installed() override { return dos_.network_installed(); }
  std::uint8_t current_drive() override { return dos_.current_drive(); }
  std::optional<std::uint32_t> drive_free_space(std::uint8_t drive) override {
    std::optional<std::uint32_t> free;
    note(SimulatedCall::drive_free_space, std::string{static_cast<char>('A' + drive), ':', '\\'},
         [&] {
           free = dos_.drive_free_space(drive);
           return free ? DosResult{} : DosResult{dos_error::kInvalidDrive, 0};
         });
    return free;
  }
  DosResult current_directory(std::uint8_t drive, std::string& directory) override {
    return note(SimulatedCall::current_directory,
                std::string{static_cast<char>('A' + drive), ':', '\\'},
                [&] { return dos_.current_directory(drive, directory); });
  }
  DosResult rename(std::string_view old_path, std::string_view new_path) override {
    return note(SimulatedCall::rename, SimulatedFileSystem::key_of(old_path),
                [&] { return dos_.rename(old_path, new_path); });
  }
  DosResult create(std::string_view path) override {
    return opened(SimulatedCall::create, path, [&] { return dos_.create(path); });
  }
  DosResult open(std::string_view path, DosAccess access) override {
    return opened(SimulatedCall::open, path, [&] { return dos_.open(path, access); });
  }
  DosResult read(DosHandle handle, std::span<std::uint8_t> buffer) override {
    return note(SimulatedCall::read, paths_[handle], [&] { return dos_.read(handle, buffer); });
  }
  DosResult write(DosHandle handle, std::span<const std::uint8_t> bytes) override {
    return note(SimulatedCall::write, paths_[handle], [&] { return dos_.write(handle, bytes); });
  }
  DosResult seek_end(DosHandle handle) override {
    return note(SimulatedCall::seek_end, paths_[handle], [&] { return dos_.seek_end(handle); });
  }
  DosResult close(DosHandle handle) override {
    const std::string path = paths_[handle];
    if (handle > 2) paths_.erase(handle);
    return note(SimulatedCall::close, path, [&] { return dos_.close(handle); });
  }
  DosResult device_information(DosHandle handle) override {
    return note(SimulatedCall::device_information, paths_[handle],
                [&] { return dos_.device_information(handle); });
  }
  DosResult set_raw_mode(DosHandle handle) override {
    return note(SimulatedCall::set_raw_mode, paths_[handle],
                [&] { return dos_.set_raw_mode(handle); });
  }
  std::uint16_t extended_error() override { return dos_.extended_error(); }
  void reset_disk() override { dos_.reset_disk(); }
  void direct_console_output(std::uint8_t byte) override { dos_.direct_console_output(byte); }
  // A write to standard output, as the simulated machine makes it.
  DosResult write_joined_to_standard_output(std::span<const std::uint8_t> first,
                                            std::span<const std::uint8_t> second) override {
    return note(SimulatedCall::write, paths_[kStandardOutput],
                [&] { return dos_.write_joined_to_standard_output(first, second); });
  }
  void flush_standard_output() override { dos_.flush_standard_output(); }
  CriticalErrorHandler exchange_critical_error_handler(CriticalErrorHandler handler) override {
    CriticalErrorHandler previous = std::exchange(handler_, std::move(handler));
    dos_.exchange_critical_error_handler(
        handler_ ? CriticalErrorHandler([this](const CriticalError& met) {
          critical_ = met;
          handler_(met);
        })
                 : CriticalErrorHandler());
    return previous;
  }

 private:
  DosResult note(SimulatedCall call, std::string path, const std::function<DosResult()>& made) {
    critical_.reset();
    try {
      const DosResult result = made();
      calls_.push_back({call,
                        std::move(path),
                        result,
                        result.failed() ? dos_.extended_error() : std::uint16_t{0},
                        {}});
      return result;
    } catch (...) {
      if (critical_) calls_.push_back({call, std::move(path), {}, 0, critical_});
      throw;
    }
  }
  DosResult opened(SimulatedCall call, std::string_view path,
                   const std::function<DosResult()>& made) {
    const DosResult result = note(call, SimulatedFileSystem::key_of(path), made);
    if (!result.failed()) paths_[result.value] = SimulatedFileSystem::key_of(path);
    return result;
  }

  Dos& dos_;
  std::vector<ServiceCall> calls_;
  std::map<DosHandle, std::string> paths_;
  CriticalErrorHandler handler_;
  std::optional<CriticalError> critical_;
};

// How a run ended, and what it left in its folder.
struct Outcome {
  std::uint8_t exit_code = 0;
  std::string shown;
  std::map<std::string, std::string> files;  // by name; folders as "name/"
  std::vector<ServiceCall> calls;
  std::vector<HostCallRecord> system_calls;  // those the run made
  std::optional<HostCallRecord> failed;      // the one that failed
};

std::set<std::string> open_descriptors() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The folder's entries, a level deep, with the bytes of its files; every
// file's room past its end must have been given back, unless the call that
// failed was one of those that give it back.
std::map<std::string, std::string> folder_files(const HostTemporaryFolder& drive,
                                                bool room_may_stay) {
  std::map<std::string, std::string> files;
  for (const std::string& name : drive.entries()) {
    if (std::filesystem::is_directory(drive.at(name))) {
      files[name + "/"] = "";
      for (const std::string& inner : drive.entries(name)) files[(name + '/').append(inner)] = "?";
      continue;
    }
    const HostFd file(::open(drive.at(name).c_str(), O_RDONLY | O_CLOEXEC));
    if (!room_may_stay) {
      EXPECT_EQ(room_past_end(file.get()), 0) << name << " keeps room past its end";
    }
    files[name] = drive.read_file(name);
  }
  return files;
}

class HostFaultSweepTest : public ::testing::Test {
 protected:
  // The run on the host, with the call of `number` failing this way, if any.
  Outcome run_on_host(std::optional<std::pair<std::size_t, HostCallFailure>> failure,
                      bool room_may_stay = false) {
    const HostTemporaryFolder drive;
    const HostTemporaryFolder streams;
    drive.write_file("ROUTES.TXT", representative_.table());
    drive.write_file("NOTES.TXT", kNotes);
    drive.make_folder("OLD");
    streams.write_file("REPLY", "ROUTES.TXT\r");
    Outcome outcome;
    {
      const HostFd input(::open(streams.at("REPLY").c_str(), O_RDONLY | O_CLOEXEC));
      const HostFd output(
          ::open(streams.at("SHOWN").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
      output_fd_ = output.get();
      const std::set<std::string> descriptors = open_descriptors();
      keyboard_control().reset();
      calls_.forget();
      if (failure) calls_.fail({"", failure->first}, failure->second);
      {
        HostDos dos(drive.path(), {input.get(), output.get(), STDERR_FILENO});
        NotedDos noted(dos);
        outcome.exit_code = run_program({noted, nullptr, {}});
        outcome.calls = noted.calls();
      }
      outcome.system_calls = calls_.calls();
      outcome.failed = calls_.failed();
      calls_.forget();
      EXPECT_EQ(open_descriptors(), descriptors) << "a descriptor was left open";
    }
    keyboard_control().reset();
    outcome.shown = streams.read_file("SHOWN");
    outcome.files = folder_files(drive, room_may_stay);
    return outcome;
  }

  // The same run on the simulated machine, with this call of the services
  // failing as the host's failed.
  Outcome run_on_simulated_machine(std::optional<SimulatedFault> fault) const {
    SimulatedMachine machine;
    machine.add_file("C:\\ROUTES.TXT", representative_.table());
    machine.add_file("C:\\NOTES.TXT", kNotes);
    machine.add_directory("C:\\OLD");
    machine.set_device_information(kStandardInput, 0);
    machine.set_device_information(kStandardOutput, 0);
    machine.set_standard_input("ROUTES.TXT\r");
    if (fault) machine.inject(*fault);
    keyboard_control().reset();
    Outcome outcome;
    outcome.exit_code = testing::RepresentativeRun::run(machine);
    keyboard_control().reset();
    outcome.shown = machine.standard_output();
    for (const auto& [path, bytes] : machine.files()) {
      outcome.files[path.substr(path.rfind('\\') + 1)] = bytes;
    }
    return outcome;
  }

  // The table's bytes are there once, under its name or the backup's; under
  // its name there is then nothing or a byte prefix of the prefix list; the
  // other entries are as they were.
  ::testing::AssertionResult files_survive(std::map<std::string, std::string> files) const {
    const std::string& table = representative_.table();
    const std::string& list = representative_.list();
    if (files.count("ROUTES.TX_") != 0) {
      if (files["ROUTES.TX_"] != table) return ::testing::AssertionFailure() << "backup changed";
      if (files.count("ROUTES.TXT") != 0 &&
          list.compare(0, files["ROUTES.TXT"].size(), files["ROUTES.TXT"]) != 0) {
        return ::testing::AssertionFailure() << "the prefix list is no byte prefix of the whole";
      }
      files.erase("ROUTES.TX_");
      files["ROUTES.TXT"] = table;
    }
    const std::map<std::string, std::string> before = {
        {"NOTES.TXT", kNotes}, {"OLD/", ""}, {"ROUTES.TXT", table}};
    if (files != before) return ::testing::AssertionFailure() << "the folder changed otherwise";
    return ::testing::AssertionSuccess();
  }

  testing::RepresentativeRun representative_;
  HostFaultyCalls calls_;
  int output_fd_ = -1;  // the descriptor of standard output in the last run
};

// The two files of the run, by name, with their sizes: what tells runs apart
// in a report.
std::map<std::string, std::string> run_files(const Outcome& outcome) {
  std::map<std::string, std::string> files;
  for (const char* name : {"ROUTES.TXT", "ROUTES.TX_"}) {
    if (outcome.files.count(name) != 0) files[name] = outcome.files.at(name);
  }
  return files;
}

std::string sizes_of(const std::map<std::string, std::string>& files) {
  std::string text;
  for (const auto& [name, bytes] : files)
    text += name + ": " + std::to_string(bytes.size()) + " bytes; ";
  return text;
}

// Every way Linux fails a call, as far as a caller can tell one from another.
std::vector<HostCallFailure> failures_of(std::string_view call) {
  constexpr int kErrors[] = {ENOSPC, EDQUOT, EFBIG,  EIO,   EINTR, EAGAIN,
                             ENOMEM, EMFILE, EACCES, EPERM, ELOOP, EINVAL};
  std::vector<HostCallFailure> failures;
  std::transform(std::begin(kErrors), std::end(kErrors), std::back_inserter(failures),
                 [](int error) { return HostCallFailure{error}; });
  if (call == "write") failures.push_back({0, true});
  if (call == "fallocate") failures.push_back({ENOSPC, true});
  return failures;
}

// The fault that makes the simulated machine's call end as the host's did.
SimulatedFault fault_of(const std::vector<ServiceCall>& calls, std::size_t at) {
  const ServiceCall& failed = calls[at];
  SimulatedFault fault{failed.call, failed.path};
  fault.skip = static_cast<int>(std::count_if(
      calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(at),
      [&](const ServiceCall& c) { return c.call == failed.call && c.path == failed.path; }));
  if (failed.critical) {
    fault.critical = failed.critical;
  } else if (failed.result.failed()) {
    fault.error = failed.result.error;
    fault.extended_error = failed.extended;
  } else {
    fault.taken = failed.result.value;
  }
  return fault;
}

// What the host's error table makes of the errno in the call that met it.
::testing::AssertionResult as_the_error_table_gives(const ServiceCall& met, int host_errno) {
  const HostErrorCode code = translate_host_error(host_errno);
  // The drive test tells only that the drive cannot be used.
  const bool as_given = met.critical ? code.critical == met.critical->code
                        : met.call == SimulatedCall::write && !met.result.failed()
                            ? is_disk_full(host_errno)
                            : met.call == SimulatedCall::drive_free_space ||
                                  (met.result.error == code.error && met.extended == code.extended);
  if (as_given) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the call ended with error " << met.result.error << "/" << met.extended
         << (met.critical ? " (critical)" : "") << "; the table gives " << code.error << "/"
         << code.extended;
}

// Whether `shown` is `whole` less one run of bytes: what a write to standard
// output that failed loses.
bool less_one_run(const std::string& whole, const std::string& shown) {
  if (shown.size() > whole.size()) return false;
  const auto front = std::mismatch(shown.begin(), shown.end(), whole.begin()).first;
  return std::string_view(whole).ends_with(
      std::string_view(shown).substr(static_cast<std::size_t>(front - shown.begin())));
}

TEST_F(HostFaultSweepTest, EverySystemCallOfARunFailsInEveryWayLinuxCanFailIt) {
  // The pipe that ends the host's waits at a break is the process's own for
  // the rest of its life, made at the first wait: it is made here, before any
  // run counts the descriptors it leaves open.
  (void)wait_for(STDERR_FILENO, POLLOUT, 0);
  const Outcome clean = run_on_host(std::nullopt);
  const std::vector<HostCallRecord>& made = clean.system_calls;
  const Outcome simulated = run_on_simulated_machine(std::nullopt);
  ASSERT_EQ(clean.exit_code, 0);
  ASSERT_EQ(clean.shown, simulated.shown);
  ASSERT_EQ(run_files(clean), run_files(simulated));
  ASSERT_EQ(clean.files.at("ROUTES.TXT"), representative_.list());
  std::size_t runs = 0;
  for (std::size_t number = 0; number < made.size(); ++number) {
    for (const HostCallFailure& failure : failures_of(made[number].name)) {
      SCOPED_TRACE("call " + std::to_string(number) + ", " + std::string(made[number].name) + ": " +
                   failure.name());
      // Room past a file's end is given back by a hole punched from the size
      // that fstat gives and a cut at that size, which on this disk is what
      // frees it: where fstat or the cut fails, the room stays.
      const bool gives_back = (made[number].name == "fstat" && number + 1 < made.size() &&
                               made[number + 1].name == "fallocate") ||
                              made[number].name == "ftruncate";
      const Outcome faulted = run_on_host(std::pair{number, failure}, gives_back);
      ++runs;
      ASSERT_TRUE(faulted.failed) << "the run made other calls";
      EXPECT_TRUE(files_survive(faulted.files));
      const auto differs = std::mismatch(faulted.calls.begin(), faulted.calls.end(),
                                         clean.calls.begin(), clean.calls.end());
      if (differs.first == faulted.calls.end()) {
        // Passed over or retried: the run ends as the clean run does, less
        // what a failed write to standard output lost.
        EXPECT_EQ(faulted.exit_code, 0);
        EXPECT_TRUE(faulted.files == clean.files) << sizes_of(faulted.files);
        if (made[number].name == "write" && faulted.failed->fd == output_fd_) {
          EXPECT_TRUE(less_one_run(clean.shown, faulted.shown));
        } else {
          EXPECT_EQ(faulted.shown, clean.shown);
        }
        continue;
      }
      const std::size_t at = static_cast<std::size_t>(differs.first - faulted.calls.begin());
      EXPECT_TRUE(as_the_error_table_gives(*differs.first, failure.error)) << "service call " << at;
      Outcome expected = run_on_simulated_machine(fault_of(faulted.calls, at));
      // A create that fails once the host has made the entry leaves it empty,
      // as the failure of a later step of the opening does.
      if (differs.first->call == SimulatedCall::create && expected.files.count("ROUTES.TXT") == 0 &&
          faulted.files.count("ROUTES.TXT") != 0 && faulted.files.at("ROUTES.TXT").empty()) {
        expected.files["ROUTES.TXT"] = "";
      }
      EXPECT_EQ(faulted.exit_code, expected.exit_code);
      EXPECT_EQ(faulted.shown, expected.shown);
      EXPECT_TRUE(run_files(faulted) == run_files(expected))
          << sizes_of(run_files(faulted)) << "where the simulated run leaves "
          << sizes_of(run_files(expected));
    }
  }
  std::printf("host fault sweep: %zu system calls in the representative run, %zu faulted runs\n",
              made.size(), runs);
}

}  // namespace
}  // namespace routecut

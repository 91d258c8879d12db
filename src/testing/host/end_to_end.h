// Runs the built routecut in a folder of its own, as a user would, and reads
// back what it left there.
//
// Every run is a child process in a session of its own (so it never finds the
// terminal the tests were started from) and is ended whatever happens: a run
// still going when its test is done is killed and waited for, and a run that
// does not end within a minute of being waited for is killed too.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace routecut::testing {

// Whether the program runs under AddressSanitizer, whose frames and shadow
// memory need more stack and address space than a plain build.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
inline constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
inline constexpr bool kSanitized = false;
#endif

// Whether the program the tests run is another build of it, for another
// processor, run through an emulator (qemu-user), which keeps some of the
// host's real-time signals for itself.
inline constexpr bool kEmulated = ROUTECUT_BINARY_EMULATED;

struct RunResult {
  int exit_code = -1;  // -1 when a signal ended the run
  int end_signal = 0;  // the signal that ended it, when one did
  std::string standard_output;
};

// A fresh temporary folder, removed with everything in it at the end.
class ScratchFolder {
 public:
  ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  void write(const std::string& name, const std::string& bytes) const;
  [[nodiscard]] std::string read(const std::string& name) const;
  // Every file below the folder, by its relative path, with its bytes.
  [[nodiscard]] std::map<std::string, std::string> files() const;

 private:
  std::filesystem::path path_;
};

// A table of two routes and the prefix list it gives.
inline const std::string kTwoRouteTable =
    "*> 10.0.0.0/8 192.0.2.1\r\n*> 172.16.0.0/12 192.0.2.1\r\n";
inline const std::string kTwoRoutePrefixList = "10.0.0.0/8\r\n172.16.0.0/12\r\n";

// What the screen shows of a run up to the end of the reply `reply`.
std::string asked_for(const std::string& reply);

// The report of the run-time error `text` met at the rename.
std::string rename_report(const std::string& text);

// A table of `routes` route lines and the prefix list it gives.
struct Table {
  std::string listing;
  std::string prefix_list;
};
Table make_table(int routes);

// A user and group to run as, with no other groups; changing to them needs root.
struct RunAs {
  uid_t user = 0;
  gid_t group = 0;
};

// What a run is given besides its folder: limits set just before routecut
// starts, the user it runs as, the room in the pipe of its standard output,
// and whether it may use only one processor (the host then does all its work
// on one thread).
struct RunOptions {
  std::optional<rlim_t> file_size_limit{};
  std::optional<rlim_t> address_space_limit{};
  std::optional<rlim_t> stack_limit{};
  std::optional<rlim_t> open_files_limit{};
  std::optional<RunAs> run_as{};
  std::optional<int> output_pipe_bytes{};
  bool one_processor = false;
  // A terminal (its name) that becomes the run's controlling terminal while
  // its standard input and output stay as given.
  const char* controlling_terminal = nullptr;
};

// A started child process, killed and waited for unless it has been waited for.
class ChildProcess {
 public:
  ChildProcess() = default;
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // Takes charge of a child just started.
  void adopt(pid_t pid) { pid_ = pid; }
  [[nodiscard]] pid_t pid() const { return pid_; }
  [[nodiscard]] bool ended() const { return ended_; }
  void send(int signal) const;
  // Whether the child has ended by now, without waiting; it is then reaped.
  bool poll_end();
  // Waits until the child ends, for at most `seconds`; then it is killed.
  void wait(int seconds);
  // How it ended (valid once ended) and the processor time it used.
  [[nodiscard]] int status() const { return status_; }
  [[nodiscard]] double processor_seconds() const { return processor_seconds_; }

 private:
  bool reap(int options);

  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = 0;
  double processor_seconds_ = 0;
};

// Starts routecut in `folder` on the given descriptors, in a session of its
// own. With `terminal` set, the named pseudo-terminal becomes its standard
// input, output and error instead, and its controlling terminal when
// `controlling` is set.
pid_t start_routecut(const std::filesystem::path& folder, int input, int output,
                     const RunOptions& options, const char* terminal = nullptr,
                     bool controlling = false);

// Runs routecut in `folder` with `input` on its standard input (a pipe) and
// its standard output captured.
RunResult run_routecut(const std::filesystem::path& folder, const std::string& input,
                       const RunOptions& options = {});

// A routecut run that a test can watch and signal while it goes on.
class RunningRoutecut {
 public:
  RunningRoutecut(const std::filesystem::path& folder, const std::string& input,
                  const RunOptions& options = {});
  RunningRoutecut(const RunningRoutecut&) = delete;
  RunningRoutecut& operator=(const RunningRoutecut&) = delete;
  ~RunningRoutecut();

  // Reads standard output until it holds at least `bytes` bytes (or ends).
  void read_at_least(std::size_t bytes);
  // Reads what standard output holds now, without waiting for more.
  void read_available();
  void send(int signal) const { child_.send(signal); }
  [[nodiscard]] pid_t pid() const { return child_.pid(); }
  // Whether the run has ended by now.
  bool ended() { return child_.poll_end(); }
  // Stops reading standard output: the program meets a closed pipe.
  void close_output();
  // Reads the rest of standard output and waits for the end.
  RunResult finish();
  [[nodiscard]] const std::string& output() const { return result_.standard_output; }

 private:
  ChildProcess child_;
  int output_ = -1;
  RunResult result_;
};

// The state letter of a process as the host shows it (R running, S
// sleeping, T stopped...); 0 when it is gone.
char process_state(pid_t pid);

}  // namespace routecut::testing

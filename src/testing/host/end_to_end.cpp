/*
 * Starts the built program in a child process, hands it a reply, collects its standard output and
 * reports how it ended. A run goes from start_routecut, which forks, through become_routecut,
 * which prepares the child and executes the program, to RunningRoutecut, which holds the parent's
 * end of the output pipe and the ChildProcess that reaps the child. Output is drained before the
 * end is waited for, because a child blocked on a full pipe would not end. The other functions
 * build tables and expected texts and keep the folder a run works in.
 */
#include "testing/host/end_to_end.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace routecut::testing {
namespace {

// How long a test waits for a run before it kills it.
constexpr int kRunSeconds = 60;

using Clock = std::chrono::steady_clock;

// The signals whose disposition the test process may have changed; routecut
// starts with each at its default, as from a shell.
constexpr int kResetSignals[] = {SIGPIPE, SIGXFSZ, SIGINT,  SIGTERM,
                                 SIGHUP,  SIGTSTP, SIGCONT, SIGQUIT};

// Only async-signal-safe calls here: the child of a fork.
[[noreturn]] void become_routecut(const char* folder, int input, int output,
                                  const RunOptions& options, const char* terminal, bool controlling,
                                  char* const argv[]) {
  // An ignored signal stays ignored and a blocked one stays blocked across exec, so both
  // dispositions and mask are set back here.
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  for (int signal : kResetSignals) sigaction(signal, &standard, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // Must come before any terminal is taken: only a session leader without a controlling terminal
  // can acquire one.
  setsid();
  if (terminal != nullptr) {
    // A session leader may acquire a terminal merely by opening it, so O_NOCTTY prevents that when
    // it is not wanted.
    const int fd = ::open(terminal, O_RDWR | (controlling ? 0 : O_NOCTTY));
    if (fd < 0) _exit(126);
    if (controlling) ioctl(fd, TIOCSCTTY, 0);
    input = fd;
    output = fd;
    dup2(fd, STDERR_FILENO);
  } else if (options.controlling_terminal != nullptr) {
    const int fd = ::open(options.controlling_terminal, O_RDWR);
    if (fd < 0 || ioctl(fd, TIOCSCTTY, 0) != 0) _exit(126);
  }
  // The copies made by dup2 do not inherit close-on-exec, so the pipe ends reach the program as
  // descriptors 0 and 1.
  if (dup2(input, STDIN_FILENO) < 0 || dup2(output, STDOUT_FILENO) < 0) _exit(126);
  for (int fd = 3; fd < 1024; ++fd) ::close(fd);
  // Soft and hard limit get the same value, so an unprivileged program cannot raise it again. An
  // unset option keeps the inherited limit.
  const auto limit = [](int resource, const std::optional<rlim_t>& bytes) {
    if (!bytes) return;
    const rlimit value{*bytes, *bytes};
    if (setrlimit(resource, &value) != 0) _exit(126);
  };
  if (options.one_processor) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) _exit(126);
    // Processor 0 may be outside the allowed set, so the lowest allowed one is looked for: from
    // {2, 3} it picks 2.
    int first = 0;
    while (!CPU_ISSET(first, &allowed)) ++first;
    CPU_ZERO(&allowed);
    CPU_SET(first, &allowed);
    if (sched_setaffinity(0, sizeof allowed, &allowed) != 0) _exit(126);
  }
  limit(RLIMIT_FSIZE, options.file_size_limit);
  limit(RLIMIT_AS, options.address_space_limit);
  limit(RLIMIT_STACK, options.stack_limit);
  limit(RLIMIT_NOFILE, options.open_files_limit);
  // The user changes last, since giving up root also gives up the right to change groups.
  if (options.run_as && (setgroups(0, nullptr) != 0 || setgid(options.run_as->group) != 0 ||
                         setuid(options.run_as->user) != 0)) {
    _exit(126);
  }
  if (chdir(folder) != 0) _exit(126);
  execv(argv[0], argv);
  // Reached only when execv fails. The status 127 tells this apart from a failed preparation,
  // which gives 126.
  _exit(127);
}

// Reads what the descriptor has onto the end of `text`, waiting until the
// deadline at most; false at its end or at the deadline.
bool read_some(int fd, std::string& text, Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return false;
  pollfd watch{fd, POLLIN, 0};
  if (::poll(&watch, 1, static_cast<int>(left)) <= 0) return false;
  char buffer[65536];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n <= 0) return false;
  text.append(buffer, static_cast<std::size_t>(n));
  return true;
}

}  // namespace

std::string asked_for(const std::string& reply) {
  return "The input file will be renameed to *.TX_\r\n"
         "The input file name must be in 8.3 Dos format.\r\n"
         "The bgp table file specification = ? " +
         reply + "\r\n";
}

// Only the error's text varies; the module and address are fixed parts of the expected report.
std::string rename_report(const std::string& text) {
  return "\r\n" + text + " in line No line number in module ROUTECUT at address 1A2F:00A3\r\n";
}

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "routecut-XXXXXX").string();
  // mkdtemp replaces the X characters in the string itself, which then holds the name of the new
  // folder.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The error_code form reports failure without throwing a filesystem error out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

void ScratchFolder::write(const std::string& name, const std::string& bytes) const {
  const std::filesystem::path file = path_ / name;
  std::filesystem::create_directories(file.parent_path());
  // The temporary stream closes at the end of this statement, so the bytes are written out before
  // a run can start.
  std::ofstream(file, std::ios::binary) << bytes;
}

std::string ScratchFolder::read(const std::string& name) const {
  // A missing file reads as an empty string; files() can tell the two apart.
  std::ifstream in(path_ / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::map<std::string, std::string> ScratchFolder::files() const {
  std::map<std::string, std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path_)) {
    if (entry.is_regular_file()) {
      const std::string name = std::filesystem::relative(entry.path(), path_).string();
      found[name] = read(name);
    }
  }
  return found;
}

Table make_table(int routes) {
  Table table;
  for (int i = 0; i < routes; ++i) {
    const std::string network = std::to_string(10 + i / 65536) + "." +
                                std::to_string(i / 256 % 256) + "." + std::to_string(i % 256) +
                                ".0/24";
    table.listing +=
        "*> " + network + "       192.0.2.1                0             0 64500 i\r\n";
    table.prefix_list += network + "\r\n";
  }
  return table;
}

ChildProcess::~ChildProcess() {
  // A pid of -1 would make kill signal every process it may reach, and a reaped pid may already
  // belong to another process.
  if (pid_ > 0 && !ended_) {
    ::kill(pid_, SIGKILL);
    (void)reap(0);
  }
}

void ChildProcess::send(int signal) const {
  if (pid_ > 0 && !ended_) ::kill(pid_, signal);
}

bool ChildProcess::reap(int options) {
  rusage usage{};
  pid_t found = 0;
  do {
    // wait4 also reports the processor time used, which waitpid does not.
    found = ::wait4(pid_, &status_, options, &usage);
  } while (found < 0 && errno == EINTR);
  // With WNOHANG a result of 0 means the child is still running, so nothing is recorded.
  if (found != pid_) return false;
  ended_ = true;
  processor_seconds_ = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return true;
}

bool ChildProcess::poll_end() {
  return ended_ || reap(WNOHANG);
}

void ChildProcess::wait(int seconds) {
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
  while (!poll_end()) {
    // The child is polled before the deadline is checked, so one that has already ended is not
    // killed, even with 0 seconds.
    if (Clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      (void)reap(0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

pid_t start_routecut(const std::filesystem::path& folder, int input, int output,
                     const RunOptions& options, const char* terminal, bool controlling) {
  // Built before the fork, because allocating memory in the child would not be async-signal-safe.
  const std::string where = folder.string();
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("cannot start routecut");
  if (child == 0) {
    static char binary[] = ROUTECUT_BINARY;
    char* argv[] = {binary, nullptr};
    become_routecut(where.c_str(), input, output, options, terminal, controlling, argv);
  }
  return child;
}

RunningRoutecut::RunningRoutecut(const std::filesystem::path& folder, const std::string& input,
                                 const RunOptions& options) {
  int to_child[2];
  int from_child[2];
  // Close-on-exec keeps these ends out of other programs started meanwhile; a stray copy of a
  // write end would hold off the end of the data.
  if (pipe2(to_child, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (pipe2(from_child, O_CLOEXEC) != 0) {
    close(to_child[0]);
    close(to_child[1]);
    throw std::runtime_error("pipe failed");
  }
  output_ = from_child[0];
  if (options.output_pipe_bytes) fcntl(from_child[1], F_SETPIPE_SZ, *options.output_pipe_bytes);
  try {
    child_.adopt(start_routecut(folder, to_child[0], from_child[1], options));
  } catch (...) {
    // The destructor does not run when the constructor throws, so all four ends are closed here.
    for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1]}) close(fd);
    throw;
  }
  close(to_child[0]);
  // While the parent kept its own copy of this write end, reading would never meet the end of the
  // output.
  close(from_child[1]);
  // The reply is short: it fits in the pipe at once.
  const ssize_t written = ::write(to_child[1], input.data(), input.size());
  // Closing the last write end lets the program see the end of its input after the reply.
  close(to_child[1]);
  if (written != static_cast<ssize_t>(input.size())) throw std::runtime_error("input not written");
}

RunningRoutecut::~RunningRoutecut() {
  if (output_ >= 0) close_output();
}

void RunningRoutecut::read_at_least(std::size_t bytes) {
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(kRunSeconds);
  // May read past the wanted size, since each read takes whatever is there, up to 65536 bytes.
  while (output_ >= 0 && result_.standard_output.size() < bytes &&
         read_some(output_, result_.standard_output, deadline)) {
  }
}

void RunningRoutecut::read_available() {
  while (output_ >= 0 &&
         read_some(output_, result_.standard_output, Clock::now() + std::chrono::milliseconds(1))) {
  }
}

void RunningRoutecut::close_output() {
  close(output_);
  // The value -1 stops later reads and keeps the descriptor from being closed twice.
  output_ = -1;
}

RunResult RunningRoutecut::finish() {
  // No output reaches npos bytes, so this reads until the end of the output or the deadline.
  read_at_least(std::string::npos);
  if (output_ >= 0) close_output();
  child_.wait(kRunSeconds);
  const int status = child_.status();
  // An exit with 3 gives exit code 3 and signal 0; a kill by SIGKILL gives -1 and 9.
  result_.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result_.end_signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return result_;
}

RunResult run_routecut(const std::filesystem::path& folder, const std::string& input,
                       const RunOptions& options) {
  RunningRoutecut run(folder, input, options);
  return run.finish();
}

char process_state(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  // pid (name) state ...: the name may hold blanks and parentheses.
  const std::size_t name_end = line.rfind(')');
  if (name_end == std::string::npos || name_end + 2 >= line.size()) return 0;
  // In "42 (a b) S 1" the last parenthesis is at index 7 and the state letter at 9. An ended but
  // unreaped child still shows Z.
  return line[name_end + 2];
}

}  // namespace routecut::testing

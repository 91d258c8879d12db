/*
 * Starts the built program as a child process with pipes on its standard input and output, and
 * provides temporary folders to run it in. The constructor sends the whole input and closes that
 * pipe; output then gathers in result_ as tests ask for it, and finish drains the rest and
 * collects the exit status. A child that was not finished is killed and collected by the
 * destructor, so none is left running. Failures to set up or start a run are thrown as
 * runtime_error.
 */
#include "startup/end_to_end_test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace routecut::testing {

ScratchFolder::ScratchFolder() {
  // mkdtemp replaces the X characters in place, so the pattern must be a writable string, and it
  // holds the real path afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "routecut-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void ScratchFolder::write(const std::string& name, const std::string& bytes) const {
  const std::filesystem::path file = path_ / name;
  // A name may contain folders, as in "NET/A.TXT", and opening a stream would not create them.
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

std::string ScratchFolder::read(const std::string& name) const {
  // A file that cannot be opened reads as an empty string, just like an empty one; files tells
  // them apart by listing what exists.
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

RunningRoutecut::RunningRoutecut(const std::filesystem::path& folder, const std::string& input) {
  int to_child[2];
  int from_child[2];
  if (pipe(to_child) != 0 || pipe(from_child) != 0) throw std::runtime_error("pipe failed");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
  // These closes run in the child after the two duplications. If it kept to_child[1], it would
  // hold its own input open and never meet the end of it.
  for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1]}) {
    posix_spawn_file_actions_addclose(&actions, fd);
  }
  // Only the child changes folder; the test process stays where it is.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  std::string binary = ROUTECUT_BINARY;
  char* argv[] = {binary.data(), nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, binary.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(to_child[0]);
  // The parent must give up its copy of the write end, or reading the output would never reach an
  // end.
  close(from_child[1]);
  if (spawned != 0) throw std::runtime_error("cannot start routecut");
  pid_ = child;
  output_ = from_child[0];

  // The reply is short: it fits in the pipe at once.
  const ssize_t written = ::write(to_child[1], input.data(), input.size());
  // Closing the pipe is what marks the end of the input for the child.
  close(to_child[1]);
  if (written != static_cast<ssize_t>(input.size())) throw std::runtime_error("input not written");
}

RunningRoutecut::~RunningRoutecut() {
  if (!finished_) {
    // The kill comes first because finish waits for the output to end, which a child still running
    // could put off forever.
    kill(pid_, SIGKILL);
    (void)finish();
  }
}

void RunningRoutecut::read_at_least(std::size_t bytes) {
  char buffer[65536];
  // After close_output the descriptor is -1, so the loop is skipped and finish merely waits for
  // the exit.
  while (output_ >= 0 && result_.standard_output.size() < bytes) {
    const ssize_t n = ::read(output_, buffer, sizeof buffer);
    // Zero is the end of the output and a negative count an error; both leave what was read so far
    // in place.
    if (n <= 0) break;
    result_.standard_output.append(buffer, static_cast<std::size_t>(n));
  }
}

void RunningRoutecut::send(int signal) const {
  kill(pid_, signal);
}

void RunningRoutecut::close_output() {
  close(output_);
  output_ = -1;
}

RunResult RunningRoutecut::finish() {
  // No string reaches npos bytes, so this reads to the end. It comes before the wait because a
  // child blocked on a full pipe would not exit.
  read_at_least(std::string::npos);
  if (output_ >= 0) close_output();
  int status = 0;
  waitpid(pid_, &status, 0);
  finished_ = true;
  // A child ended by a signal has no exit code of its own and is reported as -1.
  result_.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result_;
}

RunResult run_routecut(const std::filesystem::path& folder, const std::string& input) {
  RunningRoutecut run(folder, input);
  return run.finish();
}

}  // namespace routecut::testing

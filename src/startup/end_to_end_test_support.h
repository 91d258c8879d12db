// Runs the built routecut in a folder of its own, as a user would, and reads
// back what it left there.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace routecut::testing {

struct RunResult {
  int exit_code = -1;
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

// Runs routecut in `folder` with `input` on its standard input (a pipe) and
// its standard output captured.
RunResult run_routecut(const std::filesystem::path& folder, const std::string& input);

// A routecut run that a test can watch and signal while it goes on.
class RunningRoutecut {
 public:
  RunningRoutecut(const std::filesystem::path& folder, const std::string& input);
  RunningRoutecut(const RunningRoutecut&) = delete;
  RunningRoutecut& operator=(const RunningRoutecut&) = delete;
  ~RunningRoutecut();

  // Reads standard output until it holds at least `bytes` bytes (or ends).
  void read_at_least(std::size_t bytes);
  void send(int signal) const;
  // Stops reading standard output: the program meets a closed pipe.
  void close_output();
  // Reads the rest of standard output and waits for the end.
  RunResult finish();
  [[nodiscard]] const std::string& output() const { return result_.standard_output; }

 private:
  int pid_ = -1;
  int output_ = -1;
  RunResult result_;
  bool finished_ = false;
};

}  // namespace routecut::testing

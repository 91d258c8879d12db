#include "platform/host/host_printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos.h"
#include "platform/host/host_signals.h"
#include "platform/host/host_system_calls.h"
#include "platform/host/host_waits.h"

namespace routecut {

HostPrinter::HostPrinter(const char* target, int timeout_milliseconds)
    : target_(target != nullptr ? target : ""), timeout_milliseconds_(timeout_milliseconds) {
  // A command that has ended fails the write (EPIPE) instead of ending the
  // program.
  let_refused_writes_fail();
}

HostPrinter::~HostPrinter() {
  if (output_ >= 0) host_calls().close(output_);
  if (command_ > 0) end_command();
}

bool HostPrinter::open() {
  if (output_ >= 0) return true;
  if (target_.empty()) return false;
  if (target_.front() == '|') return start_command();
  output_ = host_calls().open(target_.c_str(),
                              O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0666);
  return output_ >= 0;
}

// The shell runs the command with its input from a pipe, and with the
// signals this program ignores back at their defaults.
bool HostPrinter::start_command() {
  int ends[2];
  if (host_calls().pipe2(ends, O_CLOEXEC) != 0) return false;
  if (host_calls().fcntl(ends[1], F_SETFL, O_NONBLOCK) != 0) {
    host_calls().close(ends[0]);
    host_calls().close(ends[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  const char* arguments[] = {"sh", "-c", target_.c_str() + 1, nullptr};
  pid_t pid = -1;
  const int failed = host_calls().posix_spawn(&pid, "/bin/sh", &actions, &attributes,
                                              const_cast<char* const*>(arguments), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  host_calls().close(ends[0]);
  if (failed != 0) {
    host_calls().close(ends[1]);
    return false;
  }
  output_ = ends[1];
  command_ = pid;
  return true;
}

// Waits for the command's end as any wait on the printer is bounded.
void HostPrinter::end_command() {
  const int ended = host_calls().pidfd_open(command_, 0);
  if (ended >= 0) {
    (void)wait_for(ended, POLLIN, timeout_milliseconds_);
    host_calls().close(ended);
  }
  host_calls().waitpid(command_, nullptr, WNOHANG);
  command_ = -1;
}

std::optional<std::uint8_t> HostPrinter::print(std::span<const std::uint8_t> bytes) {
  if (!open()) return critical_error::kNotReady;
  switch (write_waiting(output_, bytes, timeout_milliseconds_, 0).error) {
    case 0:
    case EINTR:  // a break ended the wait: the print is dropped
      return std::nullopt;
    case ETIMEDOUT:
      return critical_error::kNotReady;
    default:
      return critical_error::kWriteFault;
  }
}

}  // namespace routecut

#include "platform/host/host_printer.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <ctime>

#include "platform/dos.h"
#include "platform/host/host_io.h"
#include "platform/host/host_system_calls.h"

namespace routecut {
namespace {

// A command that has ended must not end the program with SIGPIPE: the
// signal is held back while writing, and one it raised is taken away.
class HeldBrokenPipe {
 public:
  HeldBrokenPipe() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    host_calls().pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
  }
  HeldBrokenPipe(const HeldBrokenPipe&) = delete;
  HeldBrokenPipe& operator=(const HeldBrokenPipe&) = delete;
  ~HeldBrokenPipe() {
    const timespec no_wait{0, 0};
    while (host_calls().sigtimedwait(&pipe_, nullptr, &no_wait) > 0) {
    }
    host_calls().pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }

 private:
  sigset_t pipe_{};
  sigset_t previous_{};
};

}  // namespace

HostPrinter::HostPrinter(const char* target) : target_(target != nullptr ? target : "") {}

HostPrinter::~HostPrinter() {
  if (command_ != nullptr) {
    const HeldBrokenPipe held;
    host_calls().pclose(command_);
  }
  if (file_ >= 0) host_calls().close(file_);
}

bool HostPrinter::open() {
  if (file_ >= 0 || command_ != nullptr) return true;
  if (target_.empty()) return false;
  if (target_.front() == '|') {
    command_ = host_calls().popen(target_.c_str() + 1, "w");
    return command_ != nullptr;
  }
  file_ = host_calls().open(target_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  return file_ >= 0;
}

std::optional<std::uint8_t> HostPrinter::print(std::span<const std::uint8_t> bytes) {
  if (!open()) return critical_error::kNotReady;
  if (!write_all(bytes)) return critical_error::kWriteFault;
  return std::nullopt;
}

bool HostPrinter::write_all(std::span<const std::uint8_t> bytes) {
  if (command_ != nullptr) {
    const HeldBrokenPipe held;
    return host_calls().fwrite(bytes.data(), 1, bytes.size(), command_) == bytes.size() &&
           host_calls().fflush(command_) == 0;
  }
  return write_fully(file_, bytes).error == 0;
}

}  // namespace routecut

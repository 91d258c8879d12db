/*
 * Swaps the table of host system calls for one that records the calls routed through it and makes
 * chosen ones fail. Each routed entry is a Faulty wrapper that asks the HostFaultyCalls in place,
 * through g_faulty, whether to fail, and otherwise passes the call on to the real function. The
 * table is in place for as long as that object lives. A test sets up a failure with fail, and take
 * counts calls until it is due.
 */
#include "testing/host/faulty_calls.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <tuple>
#include <type_traits>

namespace routecut {
namespace {

// The wrappers are plain functions that carry no object, so they find it here.
HostFaultyCalls* g_faulty = nullptr;

// A call's name as a template argument.
template <std::size_t N>
struct CallName {
  // cppcheck-suppress noExplicitConstructor
  constexpr CallName(const char (&text)[N]) {  // NOLINT(google-explicit-constructor)
    std::copy_n(text, N, chars);
  }
  // Public, as a template argument of class type requires. The size includes the closing zero:
  // "read" gives 5.
  char chars[N]{};
};

// Chooses by return type alone, so a call that reports failure differently, such as isatty, needs
// its own case in the wrapper.
template <typename Result>
Result failure_value() {
  if constexpr (std::is_pointer_v<Result>) {
    return nullptr;
  } else if constexpr (std::is_unsigned_v<Result>) {
    return 0;
  } else {
    return -1;
  }
}

template <CallName Name, auto Member>
struct Faulty;

// Takes the member pointer's type apart, so that one wrapper fits calls with different arguments
// and results.
template <CallName Name, typename Result, typename... Args,
          Result (*HostSystemCalls::*Member)(Args...)>
struct Faulty<Name, Member> {
  static Result call(Args... args) {
    const auto real = kRealHostSystemCalls.*Member;
    constexpr std::string_view name = Name.chars;
    int fd = -1;
    if constexpr (sizeof...(Args) > 0) {
      using First = std::tuple_element_t<0, std::tuple<Args...>>;
      // Any int first argument counts as the descriptor, whatever it means to the call; otherwise
      // -1 is recorded.
      if constexpr (std::is_same_v<First, int>) fd = std::get<0>(std::tuple<Args...>(args...));
    }
    const std::optional<HostCallFailure> failure = g_faulty->take(name, fd);
    if (!failure) return real(args...);
    if constexpr (name == "write") {
      if (failure->partial) {
        auto [write_fd, bytes, count] = std::tuple<Args...>(args...);
        // Writes half for real and returns that count: 10 bytes become 5, and 1 stays 1, so the
        // caller still makes progress.
        return real(write_fd, bytes, std::max<std::size_t>(count / 2, 1));
      }
    }
    if constexpr (name == "fallocate") {
      if (failure->partial) {
        // Half the length is really reserved before the error is reported, so the caller meets a
        // file that has partly changed: 4096 bytes become 2048.
        auto [reserve_fd, mode, offset, length] = std::tuple<Args...>(args...);
        (void)real(reserve_fd, mode, offset, length / 2);
      }
    }
    if constexpr (name == "close") {
      // Linux releases the descriptor whatever close reports.
      (void)real(args...);
    }
    // Set after the real calls above, which may change errno themselves.
    errno = failure->error;
    // isatty answers 0 for failure; -1 would read as a yes.
    if constexpr (name == "isatty") {
      return 0;
    } else {
      return failure_value<Result>();
    }
  }
};

template <CallName Name, auto Member>
void route(HostSystemCalls& table) {
  table.*Member = &Faulty<Name, Member>::call;
}

HostSystemCalls faulty_table() {
  // Starting from a full copy keeps entries without a route below working as the real calls.
  HostSystemCalls table = kRealHostSystemCalls;
  // The name is what take records and compares, so it must agree with the member beside it.
  route<"open", &HostSystemCalls::open>(table);
  route<"openat", &HostSystemCalls::openat>(table);
  route<"close", &HostSystemCalls::close>(table);
  route<"read", &HostSystemCalls::read>(table);
  route<"pread", &HostSystemCalls::pread>(table);
  route<"write", &HostSystemCalls::write>(table);
  route<"lseek", &HostSystemCalls::lseek>(table);
  route<"fstat", &HostSystemCalls::fstat>(table);
  route<"stat", &HostSystemCalls::stat>(table);
  route<"fstatat", &HostSystemCalls::fstatat>(table);
  route<"fcntl", &HostSystemCalls::fcntl>(table);
  route<"fallocate", &HostSystemCalls::fallocate>(table);
  route<"ftruncate", &HostSystemCalls::ftruncate>(table);
  route<"getrlimit", &HostSystemCalls::getrlimit>(table);
  route<"readlinkat", &HostSystemCalls::readlinkat>(table);
  route<"getdents64", &HostSystemCalls::getdents64>(table);
  route<"renameat", &HostSystemCalls::renameat>(table);
  route<"renameat2", &HostSystemCalls::renameat2>(table);
  route<"linkat", &HostSystemCalls::linkat>(table);
  route<"unlinkat", &HostSystemCalls::unlinkat>(table);
  route<"statvfs", &HostSystemCalls::statvfs>(table);
  route<"realpath", &HostSystemCalls::realpath>(table);
  route<"isatty", &HostSystemCalls::isatty>(table);
  route<"poll", &HostSystemCalls::poll>(table);
  route<"ioctl", &HostSystemCalls::ioctl>(table);
  route<"tcgetattr", &HostSystemCalls::tcgetattr>(table);
  route<"tcsetattr", &HostSystemCalls::tcsetattr>(table);
  route<"pipe2", &HostSystemCalls::pipe2>(table);
  route<"posix_spawn", &HostSystemCalls::posix_spawn>(table);
  route<"pidfd_open", &HostSystemCalls::pidfd_open>(table);
  route<"waitpid", &HostSystemCalls::waitpid>(table);
  route<"sigaction", &HostSystemCalls::sigaction>(table);
  return table;
}

}  // namespace

std::string HostCallFailure::name() const {
  // A partial failure without an error is a short write; with ENOSPC it reads "part reserved, then
  // ENOSPC".
  if (partial) {
    return error == 0 ? "a short write"
                      : "part reserved, then " + std::string(strerrorname_np(error));
  }
  return strerrorname_np(error);
}

HostFaultyCalls::HostFaultyCalls() : previous_(g_host_system_calls) {
  // Thrown before anything global changes, so the object already in place keeps working.
  if (g_faulty != nullptr) throw std::logic_error("faulty calls are already in place");
  g_faulty = this;
  g_host_system_calls = faulty_table();
}

HostFaultyCalls::~HostFaultyCalls() {
  // The table goes back first, so that no wrapper is left in it when g_faulty becomes null.
  g_host_system_calls = previous_;
  g_faulty = nullptr;
}

void HostFaultyCalls::fail(const HostCallTarget& target, HostCallFailure failure) {
  name_ = target.name;
  fd_ = target.fd;
  // Counts matching calls from now on, not those already recorded: number 2 with times 1 lets two
  // through and fails the third. A new request replaces the previous one.
  left_ = target.number;
  times_ = target.times;
  failure_ = failure;
  failed_.reset();
}

void HostFaultyCalls::forget() {
  calls_.clear();
  failure_.reset();
  failed_.reset();
}

std::optional<HostCallFailure> HostFaultyCalls::take(std::string_view name, int fd) {
  // Recorded before any decision, so failed calls are listed too.
  calls_.push_back({name, fd});
  // An empty name matches every call and a negative descriptor matches every descriptor. Calls
  // that do not match leave the count alone.
  if (!failure_ || (!name_.empty() && name != name_) || (fd_ >= 0 && fd != fd_)) {
    return std::nullopt;
  }
  if (left_ > 0) {
    --left_;
    return std::nullopt;
  }
  failed_ = calls_.back();
  // Copied first, because the last failure due clears failure_ on the next line.
  const HostCallFailure failure = *failure_;
  // With times 3, the third failure brings this to 0 and later calls go through again.
  if (--times_ == 0) failure_.reset();
  return failure;
}

}  // namespace routecut

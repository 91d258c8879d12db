#include "platform/host/host_waits.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/host/host_system_calls.h"

namespace routecut {
namespace {

std::atomic<bool> g_ended{false};
// The pipe a break writes to, made once and kept until the process ends; -1
// until then. Only a signal handler and the program's one thread use it.
std::atomic<int> g_wake_read{-1};
std::atomic<int> g_wake_write{-1};

int g_watched = -1;
void (*g_on_hang_up)(void*) = nullptr;
void* g_hang_up_context = nullptr;
void (*g_prepare)(void*) = nullptr;
void* g_prepare_context = nullptr;

int wake_descriptor() {
  if (g_wake_read.load() < 0) {
    int ends[2];
    if (host_calls().pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) return -1;
    g_wake_write.store(ends[1]);
    g_wake_read.store(ends[0]);
  }
  return g_wake_read.load();
}

void note_hang_up() {
  const int watched = g_watched;
  g_watched = -1;
  if (watched >= 0 && g_on_hang_up != nullptr) g_on_hang_up(g_hang_up_context);
}

}  // namespace

void end_host_waits() {
  g_ended.store(true);
  const int wake = g_wake_write.load();
  if (wake >= 0) {
    const int saved = errno;
    const char byte = 0;
    // Made from signal handlers too: the system's own call, not the table's,
    // which a test may have put in place to count calls.
    (void)::write(wake, &byte, 1);
    errno = saved;
  }
}

bool host_waits_ended() {
  return g_ended.load();
}

void watch_in_host_waits(int fd, void (*on_hang_up)(void*), void* context) {
  g_watched = fd;
  g_on_hang_up = on_hang_up;
  g_hang_up_context = context;
}

void before_host_waits(void (*prepare)(void*), void* context) {
  g_prepare = prepare;
  g_prepare_context = context;
}

HostWait wait_for(int fd, short events, int timeout_milliseconds) {
  // The pipe is made before the flag is read, so that a break that comes
  // after the test wakes the poll below.
  const int wake = wake_descriptor();
  if (host_waits_ended()) return HostWait::ended;
  if (g_prepare != nullptr) g_prepare(g_prepare_context);
  pollfd watch[3] = {{fd, events, 0}, {wake, POLLIN, 0}, {g_watched, 0, 0}};
  const nfds_t count = g_watched >= 0 ? 3 : 2;
  for (;;) {
    const int ready = host_calls().poll(watch, count, timeout_milliseconds);
    if (host_waits_ended()) return HostWait::ended;
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return HostWait::timed_out;
    if (count == 3 && (watch[2].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      note_hang_up();
      return HostWait::ended;
    }
    // A failed poll, or the descriptor's own hang-up or error: the transfer
    // that follows reports it.
    return HostWait::ready;
  }
}

HostIo read_waiting(int fd, std::span<std::uint8_t> buffer) {
  for (;;) {
    if (wait_for(fd, POLLIN, -1) == HostWait::ended) return {0, EINTR};
    const HostIo io = read_once(fd, buffer);
    if (io.error != EAGAIN) return io;
  }
}

namespace {

// write_fully, waiting in wait_for whenever the host takes nothing more, with
// `attempt` making the writes (it fails with EAGAIN when the descriptor takes
// nothing now). See write_waiting.
template <typename Attempt>
HostIo write_waiting_with(int fd, std::span<const std::uint8_t> bytes, int timeout_milliseconds,
                          int grace_milliseconds, Attempt attempt) {
  HostIo io;
  while (io.count < bytes.size()) {
    const HostIo part = attempt(fd, bytes.subspan(io.count));
    io.count += part.count;
    if (part.error == 0) continue;
    if (part.error != EAGAIN) {
      io.error = part.error;
      break;
    }
    HostWait waited = wait_for(fd, POLLOUT, timeout_milliseconds);
    if (waited == HostWait::ended && grace_milliseconds > 0) {
      pollfd watch{fd, POLLOUT, 0};
      if (host_calls().poll(&watch, 1, grace_milliseconds) > 0) waited = HostWait::ready;
    }
    if (waited != HostWait::ready) {
      io.error = waited == HostWait::ended ? EINTR : ETIMEDOUT;
      break;
    }
  }
  return io;
}

// One write(2) of what the descriptor takes now, with O_NONBLOCK switched on
// for it alone: the flags the descriptor had are given back on every path
// before it returns. A descriptor that does not block already is written as
// it is; one that cannot be switched is written as it is too, and may block.
HostIo write_switched(int fd, std::span<const std::uint8_t> bytes) {
  const int flags = host_calls().fcntl(fd, F_GETFL, 0);
  const bool switched = flags >= 0 && (flags & O_NONBLOCK) == 0 &&
                        host_calls().fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
  ssize_t n = 0;
  do {
    n = host_calls().write(fd, bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  const int error = n < 0 ? errno : 0;
  if (switched) host_calls().fcntl(fd, F_SETFL, flags);
  if (n < 0) return {0, error};
  // The host took nothing without saying why: the device is full.
  if (n == 0) return {0, ENOSPC};
  return {static_cast<std::size_t>(n), 0};
}

}  // namespace

HostIo write_waiting(int fd, std::span<const std::uint8_t> bytes, int timeout_milliseconds,
                     int grace_milliseconds) {
  return write_waiting_with(fd, bytes, timeout_milliseconds, grace_milliseconds, write_fully);
}

HostIo HostSharedWrites::write(int fd, std::span<const std::uint8_t> bytes) {
  const HostIo io =
      write_waiting_with(fd, bytes, -1, stalled_ ? 0 : kWriteGraceMilliseconds, write_switched);
  if (io.error == EINTR) stalled_ = true;
  return io;
}

}  // namespace routecut

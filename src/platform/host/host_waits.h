// Waits on host descriptors that end at a break.
//
// Whatever the program waits on outside itself (a pipe that takes or gives
// nothing, a printer that never reads) is waited on here, in poll(2), beside
// a pipe of this process's own that a break request writes to. Once a break
// is asked for, every wait, this one and any later one, ends at once: the
// stop sequence that follows cannot be held by the same stalled pipe.
//
// One descriptor more may be watched in every wait, the terminal's: when it
// hangs up, the wait ends and the terminal is told it is lost.
#pragma once

#include <cstdint>
#include <span>

#include "platform/host/host_io.h"

namespace routecut {

// Makes every wait, now and from now on, end at once. Safe in a signal
// handler.
void end_host_waits();
[[nodiscard]] bool host_waits_ended();

// Watches `fd` (the terminal's input; -1 for none) for a hang-up in every
// wait, and calls `on_hang_up(context)` once when it is found.
void watch_in_host_waits(int fd, void (*on_hang_up)(void*), void* context);
// Called before each wait that blocks (the host's files then write out what
// they gathered, so that they hold every byte while the program waits).
void before_host_waits(void (*prepare)(void*), void* context);

enum class HostWait : std::uint8_t { ready, ended, timed_out };
// Waits until `fd` is ready for `events` (POLLIN, POLLOUT), a break is asked
// for, or `timeout_milliseconds` pass with nothing (-1: no bound).
HostWait wait_for(int fd, short events, int timeout_milliseconds);

// read_once that waits in wait_for while nothing can be read; a wait that a
// break ended fails with EINTR.
HostIo read_waiting(int fd, std::span<std::uint8_t> buffer);
// write_fully on a descriptor that does not block (O_NONBLOCK), waiting in
// wait_for whenever the host takes nothing more. Once a break is asked for,
// it still waits while the descriptor takes bytes, as long as it never takes
// nothing for `grace_milliseconds` (0: not at all). A wait that a break
// ended fails with EINTR, one that passed `timeout_milliseconds` (-1: no
// bound) with ETIMEDOUT, keeping the count of the bytes taken before.
HostIo write_waiting(int fd, std::span<const std::uint8_t> bytes, int timeout_milliseconds,
                     int grace_milliseconds);

// How long a reader may take nothing, once a break is asked for, before its
// writes wait no more.
inline constexpr int kWriteGraceMilliseconds = 250;

// The writes to one destination that others share and that may block: a
// terminal, or standard output or error on a pipe or a device. O_NONBLOCK is
// switched on for each write(2) alone and back before anything else, so that
// whoever shares the open file (the shell, on a terminal) never finds it
// changed but while that one write lasts; while the destination takes
// nothing, they wait in wait_for with the descriptor as its owner left it.
//
// Once a break is asked for, a reader that still reads gets every byte, but
// one that takes nothing for kWriteGraceMilliseconds is stalled: that write
// ends (EINTR, keeping the count taken before), and every later one gives it
// only what it takes at once.
class HostSharedWrites {
 public:
  HostIo write(int fd, std::span<const std::uint8_t> bytes);

 private:
  bool stalled_ = false;
};

}  // namespace routecut

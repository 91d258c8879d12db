// Gathering the writes to a file into larger ones, each with the outcome it
// would have if it were made at once.
//
// A write is gathered only into room reserved on the disk beforehand, so that
// writing it out cannot fall short later: its outcome, every byte taken, is
// known when it is given. Where no room can be reserved (a file system that
// cannot reserve, a disk or quota that is full, a limit on file sizes),
// gathering ends for the file: what was gathered goes out, and every later
// write is made at once and meets the disk as it stands. Room is reserved for
// one gathered write at a time, so no more than kGatheredWriteBytes ever lies
// reserved past the file's end; it is given back when the gathered bytes are
// written out by write_out, and after a reservation that was refused, which
// may have reserved part of what it asked for. Where writing gathered bytes
// out fails all the same (a file system that reserves room only in name, a
// failure of the device), the room is given back, gathering ends, and the
// bytes not written are written once more at once; only when that fails too
// is the failure the outcome of the next call, and those bytes are lost.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/host/host_io.h"

namespace routecut {

inline constexpr std::size_t kGatheredWriteBytes = std::size_t{64} * 1024;

class HostGatheredWrites {
 public:
  // Gathering works only where nothing limits the size of files.
  HostGatheredWrites();

  // Writes the bytes at the descriptor's position as write_fully does, or
  // gathers them. A failure to write out bytes gathered before is this
  // write's outcome.
  HostIo write(int fd, std::span<const std::uint8_t> bytes);

  // Writes out what was gathered, leaving the descriptor's position after it,
  // and gives back the room reserved past the file's end. Returns 0 or the
  // errno, also of a write-out before whose failure was kept. Called before
  // anything else is done with the descriptor.
  int write_out(int fd);
  // write_out, keeping its failure for the next call.
  void write_out_keeping_failure(int fd) { failure_ = write_out(fd); }

 private:
  // Whether there is room reserved for `length` more bytes after those
  // gathered, reserving more when there is not.
  bool room_for(int fd, std::size_t length);
  // Writes the gathered bytes; returns 0 or the errno, also of a failure kept.
  int write_gathered(int fd);
  // Frees the room reserved past the file's end, if any was asked for.
  void give_back_room(int fd);

  bool gathering_;
  std::vector<std::uint8_t> gathered_;  // waiting to go out at start_
  off_t start_ = -1;                    // the file offset of the first byte gathered; -1 for none
  off_t reserved_end_ = 0;              // the room reserved ends here; 0 for none
  int failure_ = 0;                     // of a write-out whose outcome no call has given yet
};

}  // namespace routecut

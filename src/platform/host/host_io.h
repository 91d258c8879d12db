// Reads and writes on host descriptors, retried when a signal interrupts them.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace routecut {

// What one transfer did: the bytes moved, and the errno that stopped it (0
// when it did not fail).
struct HostIo {
  std::size_t count = 0;
  int error = 0;
};

// One read of at most buffer.size() bytes; a count of 0 is the end.
HostIo read_once(int fd, std::span<std::uint8_t> buffer);
// read_once from the file offset given, which leaves the file position alone.
HostIo read_at(int fd, std::span<std::uint8_t> buffer, off_t offset);

// Writes until every byte is taken or the host refuses; a refusal after some
// bytes were taken keeps their count.
HostIo write_fully(int fd, std::span<const std::uint8_t> bytes);

}  // namespace routecut

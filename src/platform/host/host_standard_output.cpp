/*
 * Gathers output in a fixed buffer and writes it in the order given, or at once on a terminal. The
 * kind of descriptor, looked up once at construction, also decides whether a write goes through
 * the shared writes that can wait.
 */
#include "platform/host/host_standard_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/host/host_io.h"
#include "platform/host/host_signals.h"
#include "platform/host/host_system_calls.h"

namespace routecut {
namespace {

bool regular_file(int fd) {
  struct stat status {};
  return host_calls().fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

// A capacity of 0 becomes 1, since put_past_buffer could otherwise never take a byte and would
// loop forever.
HostStandardOutput::HostStandardOutput(int fd, std::size_t capacity)
    : fd_(fd),
      immediate_(host_calls().isatty(fd) != 0),
      waits_(!regular_file(fd)),
      capacity_(std::max<std::size_t>(capacity, 1)),
      buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(capacity_)) {
  let_refused_writes_fail();
}

// With capacity 4 and "ab" held, "cdef" fills the buffer, "abcd" goes out and "ef" stays. A buffer
// filled exactly waits for the next byte or a flush.
void HostStandardOutput::put_past_buffer(std::span<const std::uint8_t> bytes) {
  if (immediate_) {
    write_out(bytes);
    return;
  }
  while (!bytes.empty()) {
    if (held_ == capacity_) flush();
    const std::size_t take = std::min(capacity_ - held_, bytes.size());
    std::memcpy(buffer_.get() + held_, bytes.data(), take);
    held_ += take;
    bytes = bytes.subspan(take);
  }
}

void HostStandardOutput::flush() {
  write_out(std::span<const std::uint8_t>(buffer_.get(), held_));
  held_ = 0;
}

void HostStandardOutput::write_out(std::span<const std::uint8_t> bytes) {
  if (!waits_ || bytes.empty()) {
    write_fully(fd_, bytes);
    return;
  }
  writes_.write(fd_, bytes);
}

}  // namespace routecut

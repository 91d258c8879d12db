#include "platform/host/host_gathered_writes.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/host/host_system_calls.h"

namespace routecut {
namespace {

// Room is reserved in steps that grow to this size, so that a long run of
// writes asks the file system for room only now and then.
constexpr off_t kLargestReservation = off_t{4} * 1024 * 1024;

bool file_sizes_unlimited() {
  struct rlimit limit {};
  return host_calls().getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur == RLIM_INFINITY;
}

// Reserves disk room for the bytes from `offset` on without changing the
// file's size.
bool reserve(int fd, off_t offset, off_t length) {
  int result = 0;
  do {
    result = host_calls().fallocate(fd, FALLOC_FL_KEEP_SIZE, offset, length);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

}  // namespace

HostGatheredWrites::HostGatheredWrites() : gathering_(file_sizes_unlimited()) {}

HostIo HostGatheredWrites::write(int fd, std::span<const std::uint8_t> bytes) {
  if (gathering_ && gathered_.size() + bytes.size() > kGatheredWriteBytes) {
    if (const int error = write_gathered(fd); error != 0) return {0, error};
  }
  if (gathering_ && room_for(fd, bytes.size())) {
    gathered_.insert(gathered_.end(), bytes.begin(), bytes.end());
    return {bytes.size(), 0};
  }
  if (const int error = write_gathered(fd); error != 0) return {0, error};
  return write_fully(fd, bytes);
}

int HostGatheredWrites::write_out(int fd) {
  const int error = write_gathered(fd);
  start_ = -1;
  if (reserved_end_ > 0) {
    // Cutting a file at its own size frees the room reserved past its end.
    // Should that fail, the file only keeps room it does not use.
    struct stat status {};
    if (host_calls().fstat(fd, &status) == 0 && status.st_size < reserved_end_) {
      (void)host_calls().ftruncate(fd, status.st_size);
    }
    reserved_end_ = 0;
    next_reservation_ = kGatheredWriteBytes;
  }
  return error;
}

bool HostGatheredWrites::room_for(int fd, std::size_t length) {
  if (start_ < 0) {
    start_ = host_calls().lseek(fd, 0, SEEK_CUR);
    if (start_ < 0) {
      gathering_ = false;
      return false;
    }
    gathered_.reserve(kGatheredWriteBytes);
  }
  const off_t end = start_ + static_cast<off_t>(gathered_.size() + length);
  if (end <= reserved_end_) return true;
  const off_t from = std::max(reserved_end_, start_);
  const off_t size = std::max(end - from, static_cast<off_t>(next_reservation_));
  if (!reserve(fd, from, size)) {
    gathering_ = false;
    return false;
  }
  reserved_end_ = from + size;
  next_reservation_ = static_cast<std::size_t>(
      std::min(static_cast<off_t>(next_reservation_) * 2, kLargestReservation));
  return true;
}

int HostGatheredWrites::write_gathered(int fd) {
  if (!gathered_.empty()) {
    const HostIo io = write_fully(fd, gathered_);
    gathered_.clear();
    start_ += static_cast<off_t>(io.count);
    if (io.error != 0) failure_ = io.error;
  }
  return std::exchange(failure_, 0);
}

}  // namespace routecut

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

bool file_sizes_unlimited() {
  struct rlimit limit {};
  return host_calls().getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur == RLIM_INFINITY;
}

// Reserves disk room for the bytes from `offset` on without changing the
// file's size. A refusal may still have reserved part of it.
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
  give_back_room(fd);
  return write_fully(fd, bytes);
}

int HostGatheredWrites::write_out(int fd) {
  const int error = write_gathered(fd);
  start_ = -1;
  give_back_room(fd);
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
  // Room for one gathered write from where it starts: never more than that
  // lies reserved past the file's end.
  const off_t from = std::max(reserved_end_, start_);
  const off_t until = std::max(end, start_ + static_cast<off_t>(kGatheredWriteBytes));
  // Also a refusal may leave room reserved, up to where it was asked for.
  reserved_end_ = until;
  if (!reserve(fd, from, until - from)) {
    gathering_ = false;
    return false;
  }
  return true;
}

int HostGatheredWrites::write_gathered(int fd) {
  if (!gathered_.empty()) {
    HostIo io = write_fully(fd, gathered_);
    if (io.error != 0) {
      // The bytes were taken already; they are written once more, as writes
      // made at once are, before their failure counts. A full disk here means
      // that the writes did not use the room reserved for them, as on file
      // systems that reserve room only in name: it is given back first.
      gathering_ = false;
      give_back_room(fd);
      const HostIo rest = write_fully(fd, std::span(gathered_).subspan(io.count));
      io = {io.count + rest.count, rest.error};
    }
    gathered_.clear();
    start_ += static_cast<off_t>(io.count);
    if (io.error != 0) failure_ = io.error;
  }
  return std::exchange(failure_, 0);
}

void HostGatheredWrites::give_back_room(int fd) {
  if (reserved_end_ == 0) return;
  const off_t reserved_end = std::exchange(reserved_end_, 0);
  // File systems free the room past a file's end in one of two ways: a cut
  // at the file's own size (ext4, xfs, tmpfs), or a hole punched there (those
  // that ignore a cut that changes no size, as ext4 through fuse2fs does;
  // ext4 itself punches only below the end). Both are made. Should both
  // fail, the file only keeps room it does not use.
  struct stat status {};
  if (host_calls().fstat(fd, &status) != 0 || status.st_size >= reserved_end) return;
  (void)host_calls().fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, status.st_size,
                               reserved_end - status.st_size);
  (void)host_calls().ftruncate(fd, status.st_size);
}

}  // namespace routecut

#include "platform/host/host_read_ahead.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/host/host_worker.h"

namespace routecut {

// The block after the caller's, read by a worker.
class HostReadAhead::NextBlock {
 public:
  NextBlock()
      : bytes_(kReadAheadBytes),
        reader_([this](std::uint64_t) { read_ = read_at(fd_, bytes_, offset_); }) {}

  void start(int fd, off_t offset) {
    reader_.wait();  // the read before must be done with what this one sets
    fd_ = fd;
    offset_ = offset;
    asked_ = true;
    reader_.start();
  }

  // Swaps in the block read from `offset`, when it was read whole.
  bool take(std::vector<std::uint8_t>& block, off_t offset) {
    if (!asked_ || offset != offset_) return false;
    discard();
    if (read_.error != 0 || read_.count != bytes_.size()) return false;
    block.swap(bytes_);
    bytes_.resize(kReadAheadBytes);
    return true;
  }

  // Waits for a read under way and forgets it.
  void discard() {
    reader_.wait();
    asked_ = false;
  }

 private:
  std::vector<std::uint8_t> bytes_;
  int fd_ = -1;
  off_t offset_ = 0;
  bool asked_ = false;  // a read was started and not yet taken or discarded
  HostIo read_;
  HostWorker reader_;  // last: it ends before what its job uses
};

HostReadAhead::HostReadAhead() = default;
HostReadAhead::HostReadAhead(HostReadAhead&&) noexcept = default;
HostReadAhead& HostReadAhead::operator=(HostReadAhead&&) noexcept = default;
HostReadAhead::~HostReadAhead() = default;

HostIo HostReadAhead::read(int fd, std::span<std::uint8_t> buffer) {
  HostIo delivered;
  while (delivered.count < buffer.size()) {
    if (next_ == held_) {
      int error = 0;
      if (!refill(fd, error)) {
        if (error != 0 && delivered.count == 0) {
          return {0, error};
        }
        break;
      }
    }
    const std::size_t take = std::min(held_ - next_, buffer.size() - delivered.count);
    std::copy_n(block_.begin() + static_cast<std::ptrdiff_t>(next_), take,
                buffer.begin() + static_cast<std::ptrdiff_t>(delivered.count));
    next_ += take;
    delivered.count += take;
  }
  return delivered;
}

bool HostReadAhead::refill(int fd, int& error) {
  if (block_end_ < 0) {
    block_end_ = ::lseek(fd, 0, SEEK_CUR);
    if (block_end_ < 0) {
      error = errno;
      return false;
    }
  }
  if (!next_block_ && HostWorker::processors_to_spare()) {
    next_block_ = std::make_unique<NextBlock>();
  }
  if (next_block_ && next_block_->take(block_, block_end_)) {
    held_ = block_.size();
  } else {
    block_.resize(kReadAheadBytes);
    const HostIo io = read_at(fd, block_, block_end_);
    error = io.error;
    if (io.error != 0 || io.count == 0) {
      return false;
    }
    held_ = io.count;
  }
  next_ = 0;
  block_end_ += static_cast<off_t>(held_);
  if (next_block_) next_block_->start(fd, block_end_);
  return true;
}

int HostReadAhead::give_back(int fd) {
  if (next_block_) {
    next_block_->discard();
  }
  if (block_end_ >= 0) {
    const off_t handed_out = block_end_ - static_cast<off_t>(held_ - next_);
    if (::lseek(fd, handed_out, SEEK_SET) < 0) {
      return errno;
    }
  }
  held_ = next_ = 0;
  block_end_ = -1;
  return 0;
}

void HostReadAhead::stop() {
  next_block_.reset();
}

}  // namespace routecut

#include "platform/host/host_handle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos.h"
#include "platform/host/host_device_information.h"
#include "platform/host/host_errors.h"
#include "platform/host/host_system_calls.h"
#include "platform/host/host_waits.h"

namespace routecut {

HostHandle::HostHandle(int fd, HostFd owned, bool may_read_ahead)
    : owned_(std::move(owned)), fd_(fd) {
  struct stat status {};
  if (host_calls().fstat(fd_, &status) == 0) {
    regular_file_ = S_ISREG(status.st_mode);
    character_device_ = S_ISCHR(status.st_mode);
  }
  if (may_read_ahead && regular_file_) {
    read_ahead_.emplace();
    if ((host_calls().fcntl(fd_, F_GETFL, 0) & O_ACCMODE) != O_RDONLY) gathered_.emplace();
  }
}

HostHandle HostHandle::standard(int fd) {
  return HostHandle(fd, HostFd(), false);
}

HostHandle HostHandle::file(HostFd fd) {
  const int descriptor = fd.get();
  return HostHandle(descriptor, std::move(fd), true);
}

int HostHandle::settle() {
  if (const int error = write_out(); error != 0) return error;
  return read_ahead_ ? read_ahead_->give_back(fd_) : 0;
}

int HostHandle::close() {
  const int written = write_out();
  const int closed = owned_.close();
  return written != 0 ? written : closed;
}

int HostHandle::release(HostFd& descriptor) {
  const int written = write_out();
  descriptor = std::move(owned_);
  return written;
}

HostIo HostHandle::read(std::span<std::uint8_t> buffer) {
  if (const int error = write_out(); error != 0) {
    return {0, error};
  }
  if (read_ahead_) [[likely]]
    return read_ahead_->read(fd_, buffer);
  // A pipe or a device may give nothing for long: that wait ends at a break.
  return regular_file_ ? read_once(fd_, buffer) : read_waiting(fd_, buffer);
}

HostIo HostHandle::write(std::span<const std::uint8_t> bytes) {
  // Bytes read ahead are given back; gathered ones stay gathered.
  if (const int error = read_ahead_ ? read_ahead_->give_back(fd_) : 0; error != 0) {
    return {0, error};
  }
  HostIo io;
  if (regular_file_) {
    io = gathered_ ? gathered_->write(fd_, bytes) : write_fully(fd_, bytes);
  } else {
    io = shared_writes_.write(fd_, bytes);
    // What a break left untaken is lost, as a device loses it.
    if (io.error == EINTR) io = {bytes.size(), 0};
  }
  if (is_disk_full(io.error)) {
    io.error = 0;
  }
  return io;
}

HostIo HostHandle::cut() {
  if (!regular_file_) {
    return {};
  }
  if (const int error = settle(); error != 0) {
    return {0, error};
  }
  const off_t position = host_calls().lseek(fd_, 0, SEEK_CUR);
  struct stat status {};
  if (position < 0 || host_calls().fstat(fd_, &status) != 0) {
    return {0, errno};
  }
  // A file that already ends here is left alone: on ext4, cutting an empty
  // file makes its close wait while the whole file is handed to the disk.
  if (status.st_size != position && host_calls().ftruncate(fd_, position) != 0) {
    return {0, errno};
  }
  return {};
}

HostIo HostHandle::seek_end() {
  if (const int error = settle(); error != 0) {
    return {0, error};
  }
  const off_t position = host_calls().lseek(fd_, 0, SEEK_END);
  if (position < 0) {
    return {0, errno == ESPIPE ? 0 : errno};
  }
  return {static_cast<std::size_t>(position), 0};
}

std::optional<std::uint16_t> HostHandle::device_information() const {
  std::optional<std::uint16_t> word = host_device_information(fd_);
  if (word && raw_mode_) {
    *word |= device_info::kRawMode;
  }
  return word;
}

}  // namespace routecut

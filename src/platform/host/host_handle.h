// One open handle: the host descriptor behind it and what reading and
// writing it need.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/host/host_file_descriptor.h"
#include "platform/host/host_gathered_writes.h"
#include "platform/host/host_io.h"
#include "platform/host/host_read_ahead.h"
#include "platform/host/host_waits.h"

namespace routecut {

class HostHandle {
 public:
  // A standard handle. Its descriptor belongs to the process and stays open
  // when the handle is closed; it is read exactly as asked, never ahead, so
  // what the program leaves unread stays for whoever reads it next.
  static HostHandle standard(int fd);
  // A file opened by name, owned by the handle; a regular file is read in
  // large blocks, and its writes are gathered into large ones.
  static HostHandle file(HostFd fd);

  [[nodiscard]] bool character_device() const { return character_device_; }

  HostIo read(std::span<std::uint8_t> buffer);
  // A full disk cuts the write short: the count tells how much was written,
  // and there is no error. A pipe, terminal or device that takes nothing is
  // waited on until a break (HostSharedWrites); the bytes that a break leaves
  // untaken are lost, as a device loses them, and the write succeeds.
  HostIo write(std::span<const std::uint8_t> bytes);
  // Ends a file at the current position; a device or a pipe has no end to move.
  HostIo cut();
  // Moves to the end of a file; the count is the new position (0 on a device
  // or a pipe, which cannot seek).
  HostIo seek_end();

  // The device information word, raw-mode bit included; nothing, with errno
  // set, when the descriptor cannot be examined.
  [[nodiscard]] std::optional<std::uint16_t> device_information() const;
  void set_raw_mode() { raw_mode_ = true; }

  // Writes out the bytes of gathered writes. Returns 0 or the errno.
  int write_out() { return gathered_ ? gathered_->write_out(fd_) : 0; }
  // write_out, whose failure the next call on the handle gives.
  void write_out_keeping_failure() {
    if (gathered_) gathered_->write_out_keeping_failure(fd_);
  }

  // Writes out what was gathered and closes an owned descriptor. Returns 0
  // or the first errno.
  int close();
  // Writes out what was gathered and hands over the owned descriptor, still
  // open. Returns 0 or the errno of the write-out.
  int release(HostFd& descriptor);

 private:
  HostHandle(int fd, HostFd owned, bool may_read_ahead);
  // Before the file is used in any other way than the last time: writes out
  // what was gathered and gives back what was read ahead.
  int settle();

  HostFd owned_;
  int fd_;
  bool regular_file_ = false;
  bool character_device_ = false;
  bool raw_mode_ = false;
  std::optional<HostReadAhead> read_ahead_;
  std::optional<HostGatheredWrites> gathered_;
  HostSharedWrites shared_writes_;  // when the descriptor is not a regular file
};

}  // namespace routecut

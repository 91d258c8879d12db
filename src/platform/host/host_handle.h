// One open handle: the host descriptor behind it and what reading and
// writing it need.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/host/host_file_descriptor.h"
#include "platform/host/host_io.h"
#include "platform/host/host_read_ahead.h"

namespace routecut {

class HostHandle {
 public:
  // A standard handle. Its descriptor belongs to the process and stays open
  // when the handle is closed; it is read exactly as asked, never ahead, so
  // what the program leaves unread stays for whoever reads it next.
  static HostHandle standard(int fd);
  // A file opened by name, owned by the handle; a regular file is read in
  // large blocks.
  static HostHandle file(HostFd fd);

  [[nodiscard]] bool character_device() const { return character_device_; }
  [[nodiscard]] bool regular_file() const { return regular_file_; }

  HostIo read(std::span<std::uint8_t> buffer);
  // A full disk cuts the write short: the count tells how much was written,
  // and there is no error.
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

  // Returns 0 or the errno of closing an owned descriptor.
  int close() { return owned_.close(); }

 private:
  HostHandle(int fd, HostFd owned, bool may_read_ahead);
  int give_back();

  HostFd owned_;
  int fd_;
  bool regular_file_ = false;
  bool character_device_ = false;
  bool raw_mode_ = false;
  std::optional<HostReadAhead> read_ahead_;
};

}  // namespace routecut

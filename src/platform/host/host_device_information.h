// The device information word of a host descriptor.
#pragma once

#include <cstdint>
#include <optional>

namespace routecut {

// A terminal is the console (a character device for input and output), the
// null device and any other character device are character devices without
// the console bits (the null device with its own bit), and everything else (a
// file, a pipe) is a file on drive C:. Nothing, with errno set, when the
// descriptor cannot be examined.
std::optional<std::uint16_t> host_device_information(int fd);

}  // namespace routecut

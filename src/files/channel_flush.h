// Writing an output channel's bytes to its file.
#pragma once

#include <cstdint>
#include <span>

#include "files/channel_table.h"
#include "platform/dos.h"

namespace routecut {

// Writes out the bytes waiting in the buffer of an output channel and empties
// it. Before the channel's first write the file is cut to nothing, so a file
// that existed keeps none of its old contents. The buffer is emptied before
// the write, so the bytes of a failed write are lost.
//
// Raises 61 "Disk full" when the system takes fewer bytes than asked, after
// closing the channel and removing it from the table; 70 "Permission denied"
// or 75 "Path/File access error" when it refuses the write; 57 "Device I/O
// error" for either on a character device.
void flush_channel(Dos& dos, ChannelTable& table, ChannelRecord& record);

// Writes bytes to an output channel's file in one write of their own, past the
// buffer, with the failures of flush_channel.
void write_to_channel(Dos& dos, ChannelTable& table, ChannelRecord& record,
                      std::span<const std::uint8_t> bytes);

}  // namespace routecut

// Writing an output channel's bytes to its file.
#pragma once

#include <cstdint>
#include <span>

#include "files/channel_table.h"
#include "platform/dos.h"

namespace routecut {

// Writes out the bytes waiting in the buffer of an output channel and empties
// it. Before the channel's first write the file is cut to nothing, so a file
// that existed keeps none of its old contents. While the channel is the one
// open for output, the system may go on writing the bytes while the run goes
// on, a few buffers at a time; their outcomes are taken in order, the oldest
// when the next buffer would be one too many, and all of them by
// settle_writes, which every other write, cut, seek or close of an output
// channel and every rename and open calls first, so the run never does one of
// them after a write that failed. The buffer has been emptied when an outcome is taken, so what the
// run put in it meanwhile goes with a failure.
//
// Raises 61 "Disk full" when the system takes fewer bytes than asked, after
// closing the channel and removing it from the table; 70 "Permission denied"
// or 75 "Path/File access error" when it refuses the write; 57 "Device I/O
// error" for either on a character device. The bytes of a failed write are lost.
void flush_channel(Dos& dos, ChannelTable& table, ChannelRecord& record);

// Writes bytes to an output channel's file in one write of their own, past the
// buffer, with the failures of flush_channel.
void write_to_channel(Dos& dos, ChannelTable& table, ChannelRecord& record,
                      std::span<const std::uint8_t> bytes);

// Takes the outcomes of the writes the system has under way, if any: a
// failure raises the error of flush_channel, reported at the step that handed
// the failed write over.
void settle_writes(Dos& dos, ChannelTable& table);

}  // namespace routecut

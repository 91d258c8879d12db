// Reading an input channel item by item.
#pragma once

#include <cstdint>

#include "files/channel_table.h"
#include "platform/dos.h"
#include "strings/string_store.h"
#include "strings/string_value.h"

namespace routecut {

// What next_byte gives instead of a byte once the data is used up.
inline constexpr int kEndOfData = -1;
inline constexpr std::uint8_t kCtrlZ = 0x1A;

// Fills the buffer of an input channel with the next block of its file, or
// clears its data-left flag when the file has no more. Raises the error of a
// refused read.
void read_block(Dos& dos, ChannelRecord& record);

// The next byte of an input channel, or kEndOfData at the physical end of the
// file or at a Ctrl-Z (which stays unread; on a character device it is an
// ordinary byte). Once the end is seen, the system is never asked again; the
// buffer is then used up or its next byte is that Ctrl-Z, which is never
// delivered, so a byte waiting in the buffer needs only one test.
inline int next_byte(Dos& dos, ChannelRecord& record) {
  if (record.read_position == record.bytes_held) {
    if (!record.data_left) return kEndOfData;
    read_block(dos, record);
    if (!record.data_left) return kEndOfData;
  }
  const std::uint8_t byte = record.buffer[record.read_position++];
  if (byte == kCtrlZ && !record.character_device) {
    --record.read_position;
    record.data_left = false;
    return kEndOfData;
  }
  return byte;
}

// Delivers the byte just delivered once more.
inline void unread_byte(ChannelRecord& record) {
  --record.read_position;
}

// -1 when no byte is left on the input channel before the end of its file or a
// Ctrl-Z, else 0; consumes nothing. Raises 52 for a channel that is not open
// and 54 for an output channel.
std::int16_t end_of_file(Dos& dos, const ChannelTable& table, std::int16_t channel);

// The next item of the input channel as a new string value. Raises 52 for a
// channel that is not open, and 62 "Input past end of file" for an output
// channel or when only blanks remain.
StringValue read_item(Dos& dos, StringStore& store, const ChannelTable& table,
                      std::int16_t channel);

}  // namespace routecut

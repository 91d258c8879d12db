// Writing lines to an output channel.
#pragma once

#include <cstdint>
#include <string_view>

#include "files/channel_table.h"
#include "platform/dos.h"

namespace routecut {

// Appends the bytes of the text, unchanged, and 0x0D 0x0A to the output
// channel's buffer, which is written out each time it is full; no line end is
// ever put into the text. Raises 52 for a channel that is not open, 54 for an
// input channel, and the errors of flush_channel.
void write_line(Dos& dos, ChannelTable& table, std::int16_t channel, std::string_view text);

}  // namespace routecut

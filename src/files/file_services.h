// Renaming, opening and closing files on channels.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "files/channel_table.h"
#include "platform/dos.h"

namespace routecut {

// Gives the file of the old name the new name; never replaces a file.
// The new name is formed (and refused) first.
void rename_file(Dos& dos, std::string_view old_name, std::string_view new_name);

// Opens a file on a free channel: for input an existing file from its first
// byte; for output an existing file (cut to nothing before its first bytes
// are written out) or a new one.
void open_file(Dos& dos, ChannelTable& table, std::string_view name, ChannelMode mode,
               std::int16_t channel);

// Closes the listed channels in order, skipping those that are not open; an
// empty list closes every open channel. An output channel's buffer is written
// out first. A channel whose closing fails is removed before the error is raised.
void close_files(Dos& dos, ChannelTable& table, std::span<const std::int16_t> channels);

}  // namespace routecut

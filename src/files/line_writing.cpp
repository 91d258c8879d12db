#include "files/line_writing.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "errors/run_time_error.h"
#include "files/channel_flush.h"
#include "strings/short_copy.h"

namespace routecut {
namespace {

constexpr std::array<std::uint8_t, 2> kLineEnd = {0x0D, 0x0A};
// A text with this many bytes still to come at a full buffer goes straight to the file.
constexpr std::size_t kDirectWriteLength = 512;

void append(Dos& dos, ChannelTable& table, ChannelRecord& record,
            std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    if (record.write_position == record.buffer_size) {
      flush_channel(dos, table, record);
      if (bytes.size() >= kDirectWriteLength) {
        write_to_channel(dos, table, record, bytes);
        return;
      }
    }
    const std::size_t n =
        std::min<std::size_t>(record.buffer_size - record.write_position, bytes.size());
    std::memcpy(record.buffer.data() + record.write_position, bytes.data(), n);
    record.write_position = static_cast<std::uint16_t>(record.write_position + n);
    bytes = bytes.subspan(n);
  }
}

}  // namespace

void write_line(Dos& dos, ChannelTable& table, std::int16_t channel, std::string_view text) {
  ChannelRecord& record = open_channel(table, channel, ChannelMode::output, error::kBadFileMode);
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  // The position is read once: the text's bytes could otherwise alias it.
  const std::size_t position = record.write_position;
  if (bytes.size() + kLineEnd.size() <= record.buffer_size - position) {
    // The whole line fits behind what the buffer holds: nothing to flush.
    std::uint8_t* const at = record.buffer.data() + position;
    copy_short(at, bytes.data(), bytes.size());
    std::memcpy(at + bytes.size(), kLineEnd.data(), kLineEnd.size());
    record.write_position = static_cast<std::uint16_t>(position + bytes.size() + kLineEnd.size());
  } else {
    append(dos, table, record, bytes);
    append(dos, table, record, kLineEnd);
  }
}

}  // namespace routecut

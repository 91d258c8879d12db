#include "files/channel_flush.h"

#include <utility>

#include "errors/run_time_error.h"
#include "files/access_refusal.h"

namespace routecut {

void write_to_channel(Dos& dos, ChannelTable& table, ChannelRecord& record,
                      std::span<const std::uint8_t> bytes) {
  const DosResult result = dos.write(record.handle, bytes);
  if (result.failed()) {
    raise_error(record.character_device ? error::kDeviceIoError : access_refusal_error(dos));
  }
  if (result.value < bytes.size()) {
    if (record.character_device) raise_error(error::kDeviceIoError);
    // The channel goes before the error, so the stop never closes it again.
    const DosHandle handle = record.handle;
    table.remove(record.number);
    (void)dos.close(handle);
    raise_error(error::kDiskFull);
  }
}

void flush_channel(Dos& dos, ChannelTable& table, ChannelRecord& record) {
  if (record.empty_on_first_write) {
    record.empty_on_first_write = false;
    // A write of nothing at the start cuts the file there.
    write_to_channel(dos, table, record, {});
  }
  const std::uint16_t waiting = std::exchange(record.write_position, 0);
  if (waiting > 0) write_to_channel(dos, table, record, std::span(record.buffer).first(waiting));
}

}  // namespace routecut

#include "files/channel_flush.h"

#include <utility>

#include "errors/run_time_error.h"
#include "files/access_refusal.h"

namespace routecut {

namespace {

// Raises the error of a write's outcome, `asked` the bytes it was to write.
void check_written(Dos& dos, ChannelTable& table, ChannelRecord& record, const DosResult& result,
                   std::size_t asked) {
  if (result.failed()) {
    raise_error(record.character_device ? error::kDeviceIoError : access_refusal_error(dos));
  }
  if (result.value < asked) {
    if (record.character_device) raise_error(error::kDeviceIoError);
    // The channel goes before the error, so the stop never closes it again.
    const DosHandle handle = record.handle;
    table.remove(record.number);
    (void)dos.close(handle);
    raise_error(error::kDiskFull);
  }
}

}  // namespace

void write_to_channel(Dos& dos, ChannelTable& table, ChannelRecord& record,
                      std::span<const std::uint8_t> bytes) {
  settle_channel(dos, table, record);
  check_written(dos, table, record, dos.write(record.handle, bytes), bytes.size());
}

void settle_channel(Dos& dos, ChannelTable& table, ChannelRecord& record) {
  if (!record.write_under_way) return;
  const ChannelRecord::WriteUnderWay write = *std::exchange(record.write_under_way, std::nullopt);
  FailureAddress& step = table.current_step();
  const FailureAddress now = std::exchange(step, write.step);
  check_written(dos, table, record, dos.write_outcome(record.handle), write.size);
  step = now;
}

void flush_channel(Dos& dos, ChannelTable& table, ChannelRecord& record) {
  if (record.empty_on_first_write) {
    record.empty_on_first_write = false;
    // A write of nothing at the start cuts the file there.
    write_to_channel(dos, table, record, {});
  }
  const std::uint16_t waiting = std::exchange(record.write_position, 0);
  if (waiting == 0) return;
  settle_channel(dos, table, record);
  const std::optional<DosResult> written =
      dos.write_behind(record.handle, std::span(record.buffer).first(waiting));
  if (written) {
    check_written(dos, table, record, *written, waiting);
  } else {
    record.write_under_way = ChannelRecord::WriteUnderWay{waiting, table.current_step()};
  }
}

}  // namespace routecut

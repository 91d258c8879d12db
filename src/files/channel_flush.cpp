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

// Takes the outcome of the oldest write under way.
void settle_oldest_write(Dos& dos, ChannelTable& table) {
  const WriteUnderWay write = table.writes_under_way.front();
  table.writes_under_way.pop_front();
  // A channel is closed only once its writes are settled, so it is still open.
  ChannelRecord& record = *table.find(write.channel);
  FailureAddress& step = table.current_step();
  const FailureAddress now = std::exchange(step, write.step);
  // The writes after a failed one are never made, also when the failure is a
  // critical error, raised from inside the system call.
  DosResult outcome;
  try {
    outcome = dos.write_outcome(record.handle);
  } catch (...) {
    table.writes_under_way.clear();
    throw;
  }
  if (outcome.failed() || outcome.value < write.size) table.writes_under_way.clear();
  check_written(dos, table, record, outcome, write.size);
  step = now;
}

}  // namespace

void write_to_channel(Dos& dos, ChannelTable& table, ChannelRecord& record,
                      std::span<const std::uint8_t> bytes) {
  settle_writes(dos, table);
  check_written(dos, table, record, dos.write(record.handle, bytes), bytes.size());
}

void settle_writes(Dos& dos, ChannelTable& table) {
  while (!table.writes_under_way.empty()) settle_oldest_write(dos, table);
}

void flush_channel(Dos& dos, ChannelTable& table, ChannelRecord& record) {
  if (record.empty_on_first_write) {
    record.empty_on_first_write = false;
    // A write of nothing at the start cuts the file there.
    write_to_channel(dos, table, record, {});
  }
  const std::uint16_t waiting = std::exchange(record.write_position, 0);
  if (waiting == 0) return;
  const std::span bytes = std::span(record.buffer).first(waiting);
  // Written behind only while this is the one output channel: what the run
  // puts in another channel's buffer could not be taken back after a failure.
  if (table.output_channels() != 1) {
    write_to_channel(dos, table, record, bytes);
    return;
  }
  if (table.writes_under_way.size() == kMostWritesBehind) settle_oldest_write(dos, table);
  const std::optional<DosResult> written = dos.write_behind(record.handle, bytes);
  if (written) {
    check_written(dos, table, record, *written, waiting);
  } else {
    table.writes_under_way.push_back({record.number, waiting, table.current_step()});
  }
}

}  // namespace routecut

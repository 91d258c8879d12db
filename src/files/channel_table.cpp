/*
 * Keeps records in an array indexed by channel number, so slot order is number order and a null
 * slot is a free channel.
 */
#include "files/channel_table.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace routecut {

ChannelRecord& ChannelTable::add(std::unique_ptr<ChannelRecord> record) {
  std::unique_ptr<ChannelRecord>& slot = slots_.at(record->number);
  // Slot 0 exists so that numbers index directly; no record may use it.
  if (record->number == 0 || slot) throw std::logic_error("channel number not free");
  slot = std::move(record);
  return *slot;
}

void ChannelTable::remove(std::uint8_t number) {
  std::unique_ptr<ChannelRecord>& slot = slots_.at(number);
  slot.reset();
}

ChannelRecord* ChannelTable::first() const {
  const auto found =
      std::find_if(slots_.begin(), slots_.end(),
                   [](const std::unique_ptr<ChannelRecord>& slot) { return slot != nullptr; });
  return found == slots_.end() ? nullptr : found->get();
}

}  // namespace routecut

// Channels: the numbers 1 to 255 that name open files, their records, and the
// table that holds the records of the open ones.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "errors/run_time_error.h"
#include "platform/dos.h"

namespace routecut {

enum class ChannelMode : std::uint8_t { input, output };

inline constexpr std::int16_t kMaxChannel = 255;
inline constexpr std::uint16_t kChannelBufferSize = 512;

struct ChannelRecord {
  std::uint8_t number = 0;
  ChannelMode mode = ChannelMode::input;
  DosHandle handle = 0;
  bool data_left = true;              // input: cleared for good at the end of the data
  bool character_device = false;      // the handle is a character device, not a file
  bool empty_on_first_write = false;  // output: cut the file to nothing before the first write
  std::uint16_t buffer_size = kChannelBufferSize;  // 1 on a character device
  std::uint16_t bytes_held = 0;                    // input: bytes the last block read delivered
  std::uint16_t read_position = 0;                 // input: the next byte to deliver
  std::uint16_t write_position = 0;                // output: bytes waiting in the buffer
  std::array<std::uint8_t, kChannelBufferSize> buffer{};
  std::string full_path;
};

class ChannelTable {
 public:
  // The record of an open channel, or nullptr: also for any number outside 1 to 255.
  [[nodiscard]] ChannelRecord* find(std::int16_t number) const {
    if (number < 1 || number > kMaxChannel) return nullptr;
    return slots_[static_cast<std::size_t>(number)].get();
  }
  // Enters a record under its number, which must be free.
  ChannelRecord& add(std::unique_ptr<ChannelRecord> record);
  // Frees the record of an open channel.
  void remove(std::uint8_t number);

  [[nodiscard]] bool empty() const { return first() == nullptr; }
  // The open channel of the lowest number, or nullptr when none is open.
  [[nodiscard]] ChannelRecord* first() const;

  // Calls `visit` with each open channel's record, in the order of their numbers.
  template <typename Visit>
  void for_each(Visit visit) const {
    for (const auto& slot : slots_) {
      if (slot) visit(static_cast<const ChannelRecord&>(*slot));
    }
  }

 private:
  std::array<std::unique_ptr<ChannelRecord>, kMaxChannel + 1> slots_;
};

// The record of an open channel of the wanted mode. Raises 52 for a channel
// that is not open, and `wrong_mode_error` for one open in the other mode.
inline ChannelRecord& open_channel(const ChannelTable& table, std::int16_t channel,
                                   ChannelMode wanted, ErrorNumber wrong_mode_error) {
  ChannelRecord* record = table.find(channel);
  if (record == nullptr) raise_error(error::kBadFileNameOrNumber);
  if (record->mode != wanted) raise_error(wrong_mode_error);
  return *record;
}

}  // namespace routecut

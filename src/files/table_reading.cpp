#include "files/table_reading.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "errors/run_time_error.h"
#include "files/access_refusal.h"
#include "files/item_value.h"
#include "strings/byte_runs.h"

namespace routecut {
namespace {

constexpr std::int16_t kTrue = -1;
constexpr std::int16_t kFalse = 0;
constexpr std::uint8_t kNul = 0x00;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kBlank = 0x20;
constexpr std::uint8_t kDoubleQuote = 0x22;
constexpr std::uint8_t kComma = 0x2C;
constexpr std::size_t kWorkAreaSize = 255;
constexpr auto kLongestValue = static_cast<std::size_t>(kMaxStringLength);

// The raw text of one item. It is gathered in a fixed work area; each time the
// area is full its bytes go into a string value and the area starts again.
class RawText {
 public:
  explicit RawText(StringStore& store) : store_(store) {}

  void add(int byte) {
    if (count_ == area_.size()) spill();
    area_[count_++] = static_cast<std::uint8_t>(byte);
  }

  // Adds bytes as add does one by one, a whole run at a time.
  void add_run(const std::uint8_t* bytes, std::size_t length) {
    while (length > 0) {
      if (count_ == area_.size()) spill();
      const std::size_t n = std::min(length, area_.size() - count_);
      std::memcpy(area_.data() + count_, bytes, n);
      count_ += n;
      bytes += n;
      length -= n;
    }
  }

  // The item's value as a new string value. A gathered raw text that is its
  // own value is handed back as it is, so that a long item needs no room for
  // a second copy (TableReadingGatheredTest.AGatheredTextThatIsTheValueIsHandedBack).
  [[gnu::flatten]] StringValue value() {
    if (gathered_) {
      // The raw text is held with a terminating NUL, so it must leave room for it.
      if (gathered_->view().size() + count_ + 1 > kLongestValue) {
        raise_error(error::kIllegalFunctionCall);
      }
      if (count_ > 0) spill();
    }
    const ItemValue item = extract_value(text());
    if (gathered_ && item.start == 0 && item.length == gathered_->view().size()) {
      return std::move(*gathered_);
    }
    StringValue value(store_, item.length);
    // The raw text is looked up after the allocation, which may move a gathered one.
    std::memcpy(value.bytes().data(), text().data() + item.start, item.length);
    return value;
  }

 private:
  void spill() {
    const std::size_t held = gathered_ ? gathered_->view().size() : 0;
    if (held + count_ > kLongestValue) raise_error(error::kIllegalFunctionCall);
    StringValue longer(store_, held + count_);
    // The gathered bytes are looked up after the allocation, which may move them.
    if (held > 0) std::memcpy(longer.bytes().data(), gathered_->view().data(), held);
    std::memcpy(longer.bytes().data() + held, area_.data(), count_);
    count_ = 0;
    gathered_.reset();
    gathered_.emplace(std::move(longer));
  }

  [[nodiscard]] std::string_view text() const {
    if (gathered_) return gathered_->view();
    return {reinterpret_cast<const char*>(area_.data()), count_};
  }

  StringStore& store_;
  std::array<std::uint8_t, kWorkAreaSize> area_;  // only the first count_ bytes mean anything
  std::size_t count_ = 0;
  std::optional<StringValue> gathered_;
};

// Steps past the bytes that follow in the channel's buffer up to the first
// stop, and gives them: what next_byte would give one byte at a time.
template <typename IsStop>
std::span<const std::uint8_t> take_run(ChannelRecord& record, IsStop is_stop) {
  const std::uint8_t* const start = record.buffer.data() + record.read_position;
  const std::size_t run = length_before(start, record.bytes_held - record.read_position, is_stop);
  record.read_position = static_cast<std::uint16_t>(record.read_position + run);
  return {start, run};
}

// Stores the bytes up to the next one the scan must look at as one run: one of
// `Stops` or any control byte, which costs fewer comparisons than naming the
// few control bytes with a meaning. Ctrl-Z among them stops the run, so that
// next_byte decides what it means; the others the scan stores as it goes on.
template <std::uint8_t... Stops>
void add_ordinary_run(ChannelRecord& record, RawText& raw) {
  const auto run =
      take_run(record, [](auto bytes) { return ((bytes < kBlank) | ... | (bytes == Stops)); });
  raw.add_run(run.data(), run.size());
}

// How the scan of an unquoted item stopped.
enum class ScanEnd : std::uint8_t { comma, carriage_return, end_of_data };

ScanEnd scan_unquoted(Dos& dos, ChannelRecord& record, RawText& raw, int byte) {
  while (true) {
    switch (byte) {
      case kCarriageReturn:
        return ScanEnd::carriage_return;
      case kLineFeed:
        // A lone line feed ends nothing: the next line joins the item. A
        // carriage return right after the line feeds goes with them.
        do {
          byte = next_byte(dos, record);
        } while (byte == kLineFeed);
        if (byte == kCarriageReturn) byte = next_byte(dos, record);
        if (byte == kEndOfData) return ScanEnd::end_of_data;
        continue;
      case kNul:
        break;
      case kComma:
        return ScanEnd::comma;
      default:
        raw.add(byte);
        add_ordinary_run<kComma>(record, raw);
    }
    byte = next_byte(dos, record);
    if (byte == kEndOfData) return ScanEnd::end_of_data;
  }
}

// Up to the closing quote, which is not kept, or the end of the data.
void scan_quoted(Dos& dos, ChannelRecord& record, RawText& raw) {
  for (int byte = next_byte(dos, record); byte != kEndOfData; byte = next_byte(dos, record)) {
    if (byte == kDoubleQuote) return;
    if (byte != kNul) {
      raw.add(byte);
      add_ordinary_run<kDoubleQuote>(record, raw);
    }
  }
}

// After a carriage return: its line feed goes with it.
void finish_line(Dos& dos, ChannelRecord& record) {
  const int byte = next_byte(dos, record);
  if (byte != kEndOfData && byte != kLineFeed) unread_byte(record);
}

// After a closing quote or the end of the data: blanks, then a comma or a line
// end go with the item; anything else begins the next one.
void finish_item(Dos& dos, ChannelRecord& record) {
  while (true) {
    const int byte = next_byte(dos, record);
    if (byte == kBlank) continue;
    if (byte == kCarriageReturn) {
      finish_line(dos, record);
    } else if (byte != kEndOfData && byte != kComma) {
      unread_byte(record);
    }
    return;
  }
}

// How many bytes, from the one just delivered on, the buffer holds before the
// first one with a meaning to the unquoted scan: 0 when that is the first, or
// when it is a blank (which the value's end blanks must not reach).
std::size_t ordinary_run_length(const ChannelRecord& record, int byte) {
  if (byte <= kBlank || byte == kComma) return 0;
  const std::uint8_t* const next = record.buffer.data() + record.read_position;
  return 1 + length_before(next, record.bytes_held - record.read_position,
                           [](auto bytes) { return (bytes < kBlank) | (bytes == kComma); });
}

// Steps past the `run` bytes from `start` on and the comma or carriage return
// (and the line feed after it) that ends them, as the unquoted scan steps
// past them, when the buffer holds that end and the byte after it, so that
// nothing is read meanwhile. False, and steps past nothing, for any other end.
bool step_past_plain_end(ChannelRecord& record, std::size_t start, std::size_t run) {
  const std::uint8_t* const bytes = record.buffer.data() + start;
  if (run + 2 > record.bytes_held - start) return false;
  const std::uint8_t stop = bytes[run];
  if (stop != kComma && stop != kCarriageReturn) return false;
  std::size_t past = run + 1;
  if (stop == kCarriageReturn && bytes[past] == kLineFeed) ++past;
  record.read_position = static_cast<std::uint16_t>(start + past);
  return true;
}

// The value's length of an unquoted item that begins with an ordinary run of
// `run` bytes from the byte just delivered on and ends there, at a comma or a
// carriage return, in the bytes the buffer still holds: its value is then its
// bytes in the buffer from that byte on less its end blanks (it begins with
// no blank, tab or double quote, so the general rule leaves it whole but for
// them; its first byte ends their search), and the item is stepped past as
// the scan steps past it. Gives 0, and steps past nothing, for any other item,
// which unquoted_item reads: one that holds a byte with a meaning to the scan,
// that the buffer does not hold to its end, or that would not fit in the work
// area, where the scan would gather it through string values of its own.
std::size_t plain_item_length(ChannelRecord& record, std::size_t run) {
  const std::size_t start = record.read_position - 1u;
  if (run == 0 || run > kWorkAreaSize || !step_past_plain_end(record, start, run)) return 0;
  const std::uint8_t* const bytes = record.buffer.data() + start;
  std::size_t length = run;
  while (bytes[length - 1] == kBlank) --length;
  return length;
}

// The item that opens with the double quote just delivered. Like the general
// rule for unquoted items below, it is kept out of its callers' loop, whose
// common items need none of it.
[[gnu::noinline]] StringValue quoted_item(Dos& dos, StringStore& store, ChannelRecord& record) {
  // The opening quote is part of the raw text; the value is cut from it.
  RawText raw(store);
  raw.add(kDoubleQuote);
  scan_quoted(dos, record, raw);
  finish_item(dos, record);
  return raw.value();
}

// The general rule for the unquoted item that begins with the byte just
// delivered, whose first `run` bytes from that byte on are ordinary ones: the
// run is stored as the scan would store it, without being looked at again,
// and the scan goes on after it.
[[gnu::noinline]] StringValue unquoted_item(Dos& dos, StringStore& store, ChannelRecord& record,
                                            int byte, std::size_t run) {
  RawText raw(store);
  if (run > 0) {
    const std::size_t start = record.read_position - 1u;
    raw.add_run(record.buffer.data() + start, run);
    record.read_position = static_cast<std::uint16_t>(start + run);
    byte = next_byte(dos, record);
  }
  switch (byte == kEndOfData ? ScanEnd::end_of_data : scan_unquoted(dos, record, raw, byte)) {
    case ScanEnd::comma:
      break;
    case ScanEnd::carriage_return:
      finish_line(dos, record);
      break;
    case ScanEnd::end_of_data:
      finish_item(dos, record);
      break;
  }
  return raw.value();
}

}  // namespace

// Needed once every few items, when a block is used up: kept out of the
// loops that call next_byte, which would carry its code for every byte.
[[gnu::noinline]] void read_block(Dos& dos, ChannelRecord& record) {
  const DosResult read =
      dos.read(record.handle, std::span(record.buffer).first(record.buffer_size));
  if (read.failed()) {
    raise_error(record.character_device ? error::kDeviceIoError : access_refusal_error(dos));
  }
  if (read.value == 0) {
    record.data_left = false;
    return;
  }
  record.bytes_held = read.value;
  record.read_position = 0;
}

std::int16_t end_of_file(Dos& dos, const ChannelTable& table, std::int16_t channel) {
  ChannelRecord& record = open_channel(table, channel, ChannelMode::input, error::kBadFileMode);
  if (next_byte(dos, record) == kEndOfData) return kTrue;
  unread_byte(record);
  return kFalse;
}

StringValue read_item(Dos& dos, StringStore& store, const ChannelTable& table,
                      std::int16_t channel) {
  ChannelRecord& record =
      open_channel(table, channel, ChannelMode::input, error::kInputPastEndOfFile);
  int byte = next_byte(dos, record);
  while (byte == kBlank) {
    take_run(record, [](auto bytes) { return bytes != kBlank; });
    byte = next_byte(dos, record);
  }
  if (byte == kEndOfData) raise_error(error::kInputPastEndOfFile);

  if (byte == kDoubleQuote) return quoted_item(dos, store, record);
  const std::uint8_t* const item = record.buffer.data() + record.read_position - 1;
  const std::size_t run = ordinary_run_length(record, byte);
  // The one fast route: an item held whole in the buffer is made straight
  // from it. Pinned to the general rule by TableReadingShortcutTest
  // (ItemsHeldInTheBufferAreReadAsByTheGeneralRule and
  // ItemsAcrossTheEndOfABlockAreReadAsByTheGeneralRule).
  if (const std::size_t length = plain_item_length(record, run)) {
    return {store, {reinterpret_cast<const char*>(item), length}};
  }
  return unquoted_item(dos, store, record, byte, run);
}

}  // namespace routecut

#include "testing/plain_conversion.h"

#include <algorithm>
#include <utility>

namespace routecut::testing {
namespace {

constexpr int kEnd = -1;
constexpr char kCtrlZ = 0x1A;
constexpr std::size_t kLongestRawText = 32766;  // and its terminating NUL

// The table as next_byte hands it out, one byte at a time, noting how far
// the current step has asked.
class ByteSource {
 public:
  explicit ByteSource(std::string_view table) : table_(table) {}

  int next() {
    if (!data_left_) return kEnd;
    reach_ = std::max(reach_, position_ + 1);
    if (position_ == table_.size() || table_[position_] == kCtrlZ) {
      data_left_ = false;
      return kEnd;
    }
    return static_cast<unsigned char>(table_[position_++]);
  }
  void unread() { --position_; }
  // The reach of the step just ended; the next step starts from nothing.
  std::size_t end_step() { return std::exchange(reach_, 0); }

 private:
  std::string_view table_;
  std::size_t position_ = 0;
  std::size_t reach_ = 0;
  bool data_left_ = true;
};

// After a closing quote or the end inside an item.
void finish_item(ByteSource& in) {
  for (;;) {
    const int b = in.next();
    if (b == ' ') continue;
    if (b == '\r') {
      const int after = in.next();
      if (after != kEnd && after != '\n') in.unread();
    } else if (b != kEnd && b != ',') {
      in.unread();
    }
    return;
  }
}

// One item's raw text, or nothing when the data ends before it begins.
std::optional<std::string> scan_item(ByteSource& in) {
  int b = in.next();
  while (b == ' ') b = in.next();
  if (b == kEnd) return std::nullopt;
  std::string raw;
  if (b == '"') {
    raw += '"';
    for (b = in.next(); b != kEnd && b != '"'; b = in.next()) {
      if (b != 0) raw += static_cast<char>(b);
    }
    finish_item(in);
    return raw;
  }
  for (;;) {
    if (b == '\r') {
      const int after = in.next();
      if (after != kEnd && after != '\n') in.unread();
      return raw;
    }
    if (b == '\n') {
      do {
        b = in.next();
      } while (b == '\n');
      if (b == '\r') b = in.next();
      if (b == kEnd) break;
      continue;
    }
    if (b == ',') return raw;
    if (b != 0) raw += static_cast<char>(b);
    b = in.next();
    if (b == kEnd) break;
  }
  finish_item(in);
  return raw;
}

// The value of a raw text, by the rule and not by the program's code, so that
// a fault there shows: past the blanks, tabs and line feeds before it, a value
// that opens with a double quote is what follows it up to the next one (or the
// end), as it is; any other runs up to the first comma (or the end), less the
// blanks at its end (a tab there stays).
std::string value_plainly(std::string_view raw) {
  const std::size_t first = raw.find_first_not_of(" \t\n");
  if (first == std::string_view::npos) return {};
  std::string_view value = raw.substr(first);
  if (value.front() == '"') {
    value.remove_prefix(1);
    return std::string(value.substr(0, value.find('"')));
  }
  value = value.substr(0, value.find(','));
  return std::string(value.substr(0, value.find_last_not_of(' ') + 1));
}

}  // namespace

PlainReading read_plainly(std::string_view table) {
  PlainReading reading;
  ByteSource in(table);
  for (;;) {
    // The end test consumes nothing.
    const bool at_end = in.next() == kEnd;
    if (!at_end) in.unread();
    reading.reach.push_back(in.end_step());
    if (at_end) return reading;
    const std::optional<std::string> raw = scan_item(in);
    reading.reach.push_back(in.end_step());
    if (!raw) {
      reading.error = error::kInputPastEndOfFile;
      return reading;
    }
    if (raw->size() > kLongestRawText) {
      reading.error = error::kIllegalFunctionCall;
      return reading;
    }
    reading.items.push_back(value_plainly(*raw));
  }
}

std::string reduce_plainly(std::string_view item) {
  while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
  if (item.size() <= 3) return {};
  item.remove_prefix(3);
  return std::string(item.substr(0, item.find(' ')));
}

std::string plain_prefix_list(const PlainReading& reading) {
  std::string list;
  for (const std::string& item : reading.items) {
    const std::string kept = reduce_plainly(item);
    if (!kept.empty()) list += kept + "\r\n";
  }
  return list;
}

}  // namespace routecut::testing

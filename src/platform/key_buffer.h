// The key buffer as a host's keyboard fills it: every key event met passes
// the interception on its way in, with the shift state of that moment, and
// the key goes into the buffer when the interception passes it on.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "platform/keyboard.h"

namespace routecut {

class KeyBuffer {
 public:
  void attach_interception(KeyInterception* interception) { interception_ = interception; }

  // The event passes the interception; its key, when it has one, goes into
  // the buffer when passed on.
  void pass(const KeyEvent& event, const std::optional<Key>& key);

  [[nodiscard]] bool empty() const { return keys_.empty(); }
  // The first key in the buffer, taken out of it; nothing when it is empty.
  std::optional<Key> take();
  void clear() { keys_.clear(); }
  // The shift state: that of the event passing the interception, else none.
  [[nodiscard]] std::uint8_t shift() const { return shift_; }

 private:
  std::deque<Key> keys_;
  KeyInterception* interception_ = nullptr;
  std::uint8_t shift_ = 0;
};

}  // namespace routecut

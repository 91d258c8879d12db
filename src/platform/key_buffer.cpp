/*
 * Queues keys first in, first out, once the attached interception, if there is one, has let their
 * event through.
 */
#include "platform/key_buffer.h"

namespace routecut {

void KeyBuffer::pass(const KeyEvent& event, const std::optional<Key>& key) {
  // Set before the call so that on_key_event can read it through shift().
  shift_ = event.shift;
  const bool passed = interception_ == nullptr || interception_->on_key_event(event);
  shift_ = 0;
  if (passed && key) keys_.push_back(*key);
}

std::optional<Key> KeyBuffer::take() {
  if (keys_.empty()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace routecut

/*
 * Plays a script of keys and gaps into the buffer that the program reads. take_key, key_waiting
 * and flush first let keys arrive up to the next gap. Only idle removes a gap, one per call, so
 * two calls of later() in a row need two idles.
 */
#include "platform/simulated/simulated_keyboard.h"

#include <stdexcept>

namespace routecut {

void SimulatedKeyboard::type(std::string_view bytes) {
  for (char byte : bytes) press({static_cast<std::uint8_t>(byte), 0});
}

void SimulatedKeyboard::press(Key key) {
  script_.emplace_back(key);
}

void SimulatedKeyboard::later() {
  script_.emplace_back(Gap{});
}

// Keys reach the buffer up to the next gap; the interception may discard them.
void SimulatedKeyboard::arrive() {
  while (!script_.empty() && std::holds_alternative<Key>(script_.front())) {
    const Key key = std::get<Key>(script_.front());
    script_.pop_front();
    if (interception_ == nullptr || interception_->on_key_event({key.scan, shift_})) {
      buffer_.push_back(key);
    }
  }
}

std::optional<Key> SimulatedKeyboard::take_key() {
  arrive();
  if (closed()) return keys::kCtrlBreak;
  if (buffer_.empty()) return std::nullopt;
  const Key key = buffer_.front();
  buffer_.pop_front();
  return key;
}

bool SimulatedKeyboard::key_waiting() {
  arrive();
  return !buffer_.empty() || closed();
}

void SimulatedKeyboard::idle() {
  // Runs first because it may script more keys, and then the keyboard is neither closed nor used
  // up in the tests below.
  if (on_idle) on_idle();
  if (closed()) {
    if (requests_ != nullptr) requests_->keyboard_lost();
    return;
  }
  if (script_.empty() && buffer_.empty()) throw std::runtime_error("keyboard script used up");
  if (!script_.empty() && std::holds_alternative<Gap>(script_.front())) script_.pop_front();
  arrive();
}

void SimulatedKeyboard::flush() {
  arrive();
  buffer_.clear();
}

}  // namespace routecut

/*
 * Turns the terminal's raw bytes into keys on demand: a query for a key looks in keys_, and only
 * when that is empty reads the terminal without waiting and decodes what came. Bytes of an
 * unfinished sequence stay in the terminal's input, timed by unfinished_since_, until more bytes
 * or the end of the wait settle them.
 */
#include "platform/host/host_terminal_keyboard.h"

#include "platform/host/host_terminal.h"
#include "platform/host/host_terminal_keys.h"

namespace routecut {
namespace {

// After this long with nothing more, an escape byte is the Esc key.
constexpr std::chrono::milliseconds kEscapeWait{40};
constexpr int kIdleMilliseconds = 10;

}  // namespace

HostTerminalKeyboard::HostTerminalKeyboard(HostTerminal& terminal) : terminal_(terminal) {}

void HostTerminalKeyboard::receive(int wait_milliseconds) {
  if (terminal_.mode() == HostTerminal::Mode::original) {
    terminal_.set_mode(HostTerminal::Mode::quiet);
  }
  terminal_.receive(wait_milliseconds);
  decode();
}

// Runs even when no byte came, as time alone can settle an escape: a lone 0x1B gives length 0 at
// first, and a call 40 ms or more later takes it as the Esc key.
void HostTerminalKeyboard::decode() {
  std::vector<std::uint8_t>& bytes = terminal_.input();
  std::size_t at = 0;
  while (at < bytes.size()) {
    const bool waited =
        unfinished_since_ && std::chrono::steady_clock::now() - *unfinished_since_ >= kEscapeWait;
    const TerminalKey decoded =
        decode_terminal_key(std::span(bytes).subspan(at), terminal_.erase_byte(), waited);
    if (decoded.length == 0) {
      if (!unfinished_since_) unfinished_since_ = std::chrono::steady_clock::now();
      break;
    }
    unfinished_since_.reset();
    at += decoded.length;
    // Sequences that stand for no key, such as a late cursor report, are consumed silently.
    if (!decoded.key) continue;
    keys_.pass({decoded.key->scan, decoded.shift}, decoded.key);
  }
  bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

std::optional<Key> HostTerminalKeyboard::take_key() {
  if (keys_.empty()) receive(0);
  return keys_.take();
}

bool HostTerminalKeyboard::key_waiting() {
  if (keys_.empty()) receive(0);
  return !keys_.empty();
}

void HostTerminalKeyboard::idle() {
  terminal_.flush();
  receive(kIdleMilliseconds);
}

bool HostTerminalKeyboard::closed() {
  return terminal_.lost() || !terminal_.has_input();
}

void HostTerminalKeyboard::flush() {
  // Bytes still waiting in the terminal are decoded first, so that their keys are dropped too.
  receive(0);
  keys_.clear();
}

void HostTerminalKeyboard::begin_line_input() {
  terminal_.set_mode(HostTerminal::Mode::line_input);
}

void HostTerminalKeyboard::end_line_input() {
  terminal_.set_mode(HostTerminal::Mode::quiet);
}

void HostTerminalKeyboard::report_control_to(ControlRequests* requests) {
  terminal_.when_lost(requests);
}

}  // namespace routecut

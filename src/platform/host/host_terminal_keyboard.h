// The keyboard of the terminal: its bytes decoded into PC keys, which pass
// the interception as they arrive and wait in a key buffer.
//
// A lone escape byte is the Esc key once no further byte has followed it
// for a short while; asking whether a key is waiting never waits.
#pragma once

#include <chrono>
#include <optional>

#include "platform/key_buffer.h"
#include "platform/keyboard.h"

namespace routecut {

class HostTerminal;

class HostTerminalKeyboard : public Keyboard {
 public:
  explicit HostTerminalKeyboard(HostTerminal& terminal);

  [[nodiscard]] bool enhanced() override { return true; }
  std::optional<Key> take_key() override;
  [[nodiscard]] bool key_waiting() override;
  // Shows what the screen holds, then waits briefly for the terminal.
  void idle() override;
  // No key can come from a terminal that is lost, or from none.
  [[nodiscard]] bool closed() override;
  void flush() override;
  [[nodiscard]] std::uint8_t shift() override { return keys_.shift(); }
  void attach_interception(KeyInterception* interception) override {
    keys_.attach_interception(interception);
  }
  // A terminal that hangs up is reported there as the keyboard lost.
  void report_control_to(ControlRequests* requests) override;
  void begin_line_input() override;
  void end_line_input() override;

 private:
  void receive(int wait_milliseconds);
  void decode();

  HostTerminal& terminal_;
  KeyBuffer keys_;
  // Since when the input has begun with an unfinished sequence.
  std::optional<std::chrono::steady_clock::time_point> unfinished_since_;
};

}  // namespace routecut

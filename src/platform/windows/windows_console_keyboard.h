// The keyboard of the console: its key records decoded into PC keys, which
// pass the interception as they arrive and wait in a key buffer. Asking
// whether a key is waiting never waits; before every wait the display
// draws what it holds back, so that the screen is whole while the program
// waits for a key or for a pause to end.
#pragma once

#include <optional>

#include "platform/key_buffer.h"
#include "platform/keyboard.h"

namespace routecut {

struct ConsoleKey;
class Display;
class WindowsConsole;

class WindowsConsoleKeyboard : public Keyboard {
 public:
  WindowsConsoleKeyboard(WindowsConsole& console, Display& display)
      : console_(console), display_(display) {}

  [[nodiscard]] bool enhanced() override { return true; }
  std::optional<Key> take_key() override;
  [[nodiscard]] bool key_waiting() override;
  // Waits briefly for the console's input, the screen drawn.
  void idle() override;
  void flush() override;
  [[nodiscard]] std::uint8_t shift() override { return keys_.shift(); }
  void attach_interception(KeyInterception* interception) override {
    keys_.attach_interception(interception);
  }
  void begin_line_input() override;
  void end_line_input() override;

 private:
  // Takes the records the console holds, waiting at most that long for one,
  // and a Ctrl+C handed over by the control handler.
  void receive(unsigned long wait_milliseconds);
  void read_records(unsigned long wait_milliseconds);

  WindowsConsole& console_;
  Display& display_;
  KeyBuffer keys_;
};

}  // namespace routecut

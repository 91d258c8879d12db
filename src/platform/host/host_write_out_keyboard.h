// A keyboard before whose every wait the writes that the host gathered go
// out: while the program waits for a key or for a pause to end, its files
// hold every byte it has written, as they do when each write is made at once.
// It counts as closed once a signal asked the run to end (host_signals.h), so
// that no wait for a key outlasts that.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/host/host_dos.h"
#include "platform/host/host_signals.h"
#include "platform/keyboard.h"

namespace routecut {

class HostWriteOutKeyboard final : public Keyboard {
 public:
  HostWriteOutKeyboard(Keyboard& keyboard, HostDos& dos) : keyboard_(keyboard), dos_(dos) {}

  bool enhanced() override { return keyboard_.enhanced(); }
  std::optional<Key> take_key() override { return keyboard_.take_key(); }
  bool key_waiting() override { return keyboard_.key_waiting(); }
  void idle() override {
    dos_.write_out_gathered_writes();
    keyboard_.idle();
  }
  void flush() override { keyboard_.flush(); }
  std::uint8_t shift() override { return keyboard_.shift(); }
  bool closed() override { return keyboard_.closed() || host_ending_signal_received(); }
  void begin_line_input() override { keyboard_.begin_line_input(); }
  void end_line_input() override { keyboard_.end_line_input(); }
  void attach_interception(KeyInterception* interception) override {
    keyboard_.attach_interception(interception);
  }
  void report_control_to(ControlRequests* requests) override {
    keyboard_.report_control_to(requests);
  }

 private:
  Keyboard& keyboard_;
  HostDos& dos_;
};

}  // namespace routecut

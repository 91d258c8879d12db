// The terminal the program runs in: its output, buffered so that each flush
// is one write; its input bytes; its modes; and everything the program
// changed in it, given back by restore().
//
// The screen is standard output when that is a terminal, and otherwise the
// controlling terminal; keys come from standard input when that is a
// terminal, and otherwise from the controlling terminal too.
//
// A terminal that hangs up (it reports a hang-up or an error, its input
// ends, or it fails a write with an I/O error) is lost: it is not watched
// any more, and the program is told once.
//
// A terminal that takes nothing (flow control stopped it, or whatever shows
// it stopped reading) is waited on as every wait of the host is, so that a
// break ends the wait (HostSharedWrites, host_waits.h).
//
// Modes: once the keyboard is first used, the terminal stops echoing and
// hands over every byte at once, but its signal keys still act (quiet
// mode). While the line editor runs, the signal and flow-control keys reach
// the program as bytes as well (line input mode).
#pragma once

#include <termios.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/host/host_waits.h"
#include "platform/keyboard.h"

namespace routecut {

class HostTerminal {
 public:
  HostTerminal();
  // A terminal on these descriptors, which stay open (tests use a
  // pseudo-terminal); -1 for none.
  HostTerminal(int input, int output);
  HostTerminal(const HostTerminal&) = delete;
  HostTerminal& operator=(const HostTerminal&) = delete;
  ~HostTerminal();

  [[nodiscard]] bool has_output() const { return output_ >= 0; }
  [[nodiscard]] bool has_input() const { return input_ >= 0; }
  [[nodiscard]] bool lost() const { return lost_.load(std::memory_order_relaxed); }
  // The descriptor keys come from; -1 for none.
  [[nodiscard]] int input_descriptor() const { return input_; }
  // The terminal is found lost (by whoever watches it besides the terminal).
  void note_loss();
  // Where the terminal reports itself lost, once, when it is found so.
  void when_lost(ControlRequests* requests) { on_loss_.store(requests); }

  // Output, held until flush() or until the buffer is full.
  void write(std::string_view bytes) {
    if (bytes.size() <= kOutputBufferSize - used_) {
      std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
      used_ += bytes.size();
    } else {
      write_past_buffer(bytes);
    }
  }
  void flush();

  enum class Mode : std::uint8_t { original, quiet, line_input };
  void set_mode(Mode mode);
  [[nodiscard]] Mode mode() const { return mode_; }
  // The byte the terminal's erase key sends.
  [[nodiscard]] std::uint8_t erase_byte() const { return erase_; }

  // Reads what the terminal has sent, waiting at most that long for the
  // first byte, onto the end of input(). Once the terminal is lost it only
  // waits.
  void receive(int wait_milliseconds);
  [[nodiscard]] std::vector<std::uint8_t>& input() { return input_bytes_; }

  // Rows and columns; nothing when the terminal does not say.
  [[nodiscard]] std::optional<ScreenStart> size() const;
  // Asks the terminal where its cursor is (a cursor-position report). Bytes
  // typed meanwhile stay in input(). Nothing when no answer comes in time.
  [[nodiscard]] std::optional<CursorPosition> query_cursor();

  // What the display changed, so that restore() can give it back.
  enum Change : std::uint8_t { scroll_region = 1, cursor_shape = 2, cursor_hidden = 4 };
  void note_change(Change change) { changes_.fetch_or(change, std::memory_order_relaxed); }

  // Writes out the held output, resets the scroll region (keeping the
  // cursor where it is), the cursor's shape and visibility, and gives the
  // terminal its mode back. Safe to call more than once.
  void restore();

 private:
  static constexpr std::size_t kOutputBufferSize = std::size_t{64} * 1024;
  void write_past_buffer(std::string_view bytes);
  void write_all(const char* bytes, std::size_t size);
  void take_original_mode();

  int input_ = -1;
  int output_ = -1;
  int owned_ = -1;                              // the controlling terminal, when it was opened here
  std::array<char, kOutputBufferSize> buffer_;  // only the first used_ bytes mean anything
  std::size_t used_ = 0;
  HostSharedWrites writes_;
  std::vector<std::uint8_t> input_bytes_;
  Mode mode_ = Mode::original;
  termios original_{};
  bool have_original_ = false;
  std::uint8_t erase_ = 0x7F;
  std::atomic<std::uint8_t> changes_{0};
  std::atomic<bool> restored_{false};
  std::atomic<bool> lost_{false};
  std::atomic<ControlRequests*> on_loss_{nullptr};
};

}  // namespace routecut

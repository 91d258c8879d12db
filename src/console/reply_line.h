// The reply being edited at the prompt: at most 255 bytes, a cursor, insert
// or overwrite mode, and typed bytes waiting to go in as one batch.
//
// It knows nothing of the screen: after each change it tells from which
// position the line must be shown again and how many bytes it lost, and
// whether the bell is to sound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "console/edit_keys.h"

namespace routecut {

inline constexpr std::size_t kMaxReplyLength = 255;
inline constexpr std::size_t kMaxPendingBytes = 16;

class ReplyLine {
 public:
  // A typed ordinary byte; a full batch goes into the line first.
  void add_pending(std::uint8_t byte);
  // Puts the pending bytes into the line, or drops them all with the bell
  // when the line would grow beyond 255 bytes.
  void put_pending();
  [[nodiscard]] bool has_pending() const { return pending_length_ != 0; }

  // Puts in the pending bytes, switches insert mode off for the commands that
  // do so, and acts. Enter, break and the key-line switch act outside the line.
  void apply(EditCommand command);

  [[nodiscard]] std::string_view text() const {
    return {reinterpret_cast<const char*>(line_), length_};
  }
  [[nodiscard]] std::size_t cursor() const { return cursor_; }
  [[nodiscard]] bool insert_mode() const { return insert_mode_; }

  // What the screen must show again since the last call: the first changed
  // position (none when nothing changed) and the bytes the line lost.
  struct Change {
    bool changed = false;
    std::size_t from = 0;
    std::size_t lost = 0;
  };
  Change take_change();
  // How often the bell is to sound since the last call.
  int take_bells();

 private:
  void put(std::span<const std::uint8_t> bytes);
  void erase(std::size_t position, std::size_t count);
  void mark_changed(std::size_t position);

  std::uint8_t line_[kMaxReplyLength] = {};
  std::size_t length_ = 0;
  std::size_t cursor_ = 0;
  bool insert_mode_ = false;
  std::uint8_t pending_[kMaxPendingBytes] = {};
  std::size_t pending_length_ = 0;

  Change change_;
  std::size_t length_before_change_ = 0;
  int bells_ = 0;
};

}  // namespace routecut

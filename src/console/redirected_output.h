// Console output with standard output redirected: every byte goes to the
// system's standard output, a CR or an LF as CR LF, and a column is kept for
// the room test of show_line. Lines are never wrapped; failed writes are
// ignored.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/dos.h"
#include "strings/short_copy.h"

namespace routecut {

class RedirectedOutput {
 public:
  // The width the room test of show_line assumes: the ordinary screen's.
  static constexpr int kWidth = 80;

  explicit RedirectedOutput(Dos& dos);

  void write(std::string_view text);
  void new_line();
  // write, then new_line. Only a carriage return or a line feed would change
  // the bytes; the column is 1 after the line end whatever the text held. A
  // short text without them, as an item is, is searched in place and given
  // with its line end for the system to join.
  void write_line(std::string_view text) {
    const auto* const bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const bool short_and_plain =
        text.size() <= kLongestShortCopy && !short_run_marked(bytes, text.size(), kIsLineEnd);
    if (short_and_plain &&
        dos_.write_joined_to_standard_output({bytes, text.size()}, kLineEndBytes)) [[likely]] {
      column_ = 1;
      return;
    }
    write_line_apart(text, short_and_plain);
  }
  [[nodiscard]] int used_columns() const { return column_ - 1; }

 private:
  static constexpr std::array<std::uint8_t, 2> kLineEndBytes = {'\r', '\n'};
  static constexpr auto kIsLineEnd = [](auto byte) { return (byte == '\r') | (byte == '\n'); };

  // write_line of a text that the system did not join: through the line area
  // in one write when it fits there and holds no line end (known for a
  // `plain` one), else as write and new_line.
  void write_line_apart(std::string_view text, bool plain);
  void write_bytes(std::string_view bytes);

  Dos& dos_;
  int column_ = 1;
  // A short line and its line end, to go out in one write; a whole number of
  // sixteen-byte blocks, so that it can be searched block by block.
  std::array<std::uint8_t, 256> line_{};
};

}  // namespace routecut

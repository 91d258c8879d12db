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
  // the bytes; the column is 1 after the line end whatever the text held.
  void write_line(std::string_view text) {
    const auto* const bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    // The one fast route: a short text without them, as an item is, searched
    // in place and written with its line end in one write. Pinned to write and
    // new_line by RedirectedOutputTest.WriteLineGivesTheBytesAndColumnOfWriteThenNewLine.
    if (text.size() <= kLongestShortCopy && !short_run_marked(bytes, text.size(), kIsLineEnd))
        [[likely]] {
      (void)dos_.write_joined_to_standard_output({bytes, text.size()}, kLineEndBytes);
      column_ = 1;
      return;
    }
    write_line_by_the_rule(text);
  }
  [[nodiscard]] int used_columns() const { return column_ - 1; }

 private:
  static constexpr std::array<std::uint8_t, 2> kLineEndBytes = {'\r', '\n'};
  static constexpr auto kIsLineEnd = [](auto byte) { return (byte == '\r') | (byte == '\n'); };

  // write_line as it is defined: write, then new_line.
  void write_line_by_the_rule(std::string_view text);
  void write_bytes(std::string_view bytes);

  Dos& dos_;
  int column_ = 1;
};

}  // namespace routecut

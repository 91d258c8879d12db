// Console output with standard output redirected: every byte goes to the
// system's standard output, a CR or an LF as CR LF, and a column is kept for
// the room test of show_line. Lines are never wrapped; failed writes are
// ignored.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace routecut {

class Dos;

class RedirectedOutput {
 public:
  // The width the room test of show_line assumes: the ordinary screen's.
  static constexpr int kWidth = 80;

  explicit RedirectedOutput(Dos& dos);

  void write(std::string_view text);
  void new_line();
  // write, then new_line.
  void write_line(std::string_view text);
  [[nodiscard]] int used_columns() const { return column_ - 1; }

 private:
  // Writes the first `size` bytes of the line area and a line end in one write.
  void write_line_area(std::size_t size);
  void write_bytes(std::string_view bytes);

  Dos& dos_;
  int column_ = 1;
  // A short line and its line end, to go out in one write; a whole number of
  // sixteen-byte blocks, so that it can be searched block by block.
  std::array<std::uint8_t, 256> line_{};
};

}  // namespace routecut

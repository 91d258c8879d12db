// A text screen of R x W cells in memory, each a character byte and an
// attribute, with a cursor and its shape, for tests of the console.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"

namespace routecut {

class SimulatedDisplay : public Display {
 public:
  // Every cell starts as a blank in attribute 7.
  SimulatedDisplay(int rows, int columns, CursorPosition cursor = {});

  ScreenStart start_output() override;
  // Throws std::out_of_range when the bytes do not fit in the row.
  void put_characters(int row, int column, std::span<const std::uint8_t> bytes) override;
  void scroll_up(int top, int bottom) override;
  void clear_rows(int top, int bottom) override;
  void set_cursor(CursorPosition position) override;
  void set_cursor_shape(CursorShape shape) override;
  void flush() override {}

  // What a row shows, all W bytes, and without its trailing blanks.
  [[nodiscard]] std::string row(int row) const;
  [[nodiscard]] std::string trimmed_row(int row) const;
  // Every row trimmed, top to bottom.
  [[nodiscard]] std::vector<std::string> trimmed_rows() const;
  [[nodiscard]] std::uint8_t attribute(int row, int column) const;
  // Fills a row from column 1, as if the system had drawn it, in attribute a.
  void draw(int row, std::string_view text, std::uint8_t attribute = kNormal);

  [[nodiscard]] CursorPosition cursor() const { return cursor_; }
  [[nodiscard]] CursorShape cursor_shape() const { return shape_; }
  [[nodiscard]] int starts() const { return starts_; }
  [[nodiscard]] int scrolls() const { return scrolls_; }
  [[nodiscard]] int puts() const { return puts_; }

  static constexpr std::uint8_t kNormal = 7;

 private:
  struct Cell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = kNormal;
  };
  Cell& cell(int row, int column);
  [[nodiscard]] const Cell& cell(int row, int column) const;
  std::vector<Cell>::iterator row_start(int row);
  void check_rows(int top, int bottom) const;

  int rows_;
  int columns_;
  std::vector<Cell> cells_;
  CursorPosition cursor_;
  CursorShape shape_ = CursorShape::overwrite;
  int starts_ = 0;
  int scrolls_ = 0;
  int puts_ = 0;
};

}  // namespace routecut

/*
 * Keeps the screen as one vector of cells, row after row, and addresses it by rows and columns
 * counted from 1. The calls that take a position check it before they count or change anything, so
 * one that throws std::out_of_range there leaves cells, cursor and counters as they were. The row
 * functions read the cells back as text.
 */
#include "platform/simulated/simulated_display.h"

#include <algorithm>
#include <stdexcept>

namespace routecut {

SimulatedDisplay::SimulatedDisplay(int rows, int columns, CursorPosition cursor)
    : rows_(rows),
      columns_(columns),
      cells_(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns)),
      cursor_(cursor) {}

ScreenStart SimulatedDisplay::start_output() {
  ++starts_;
  return {rows_, columns_, cursor_};
}

void SimulatedDisplay::put_characters(int row, int column, std::span<const std::uint8_t> bytes) {
  check_rows(row, row);
  // On 80 columns two bytes at column 79 just fit (78 + 2 = 80), and a third makes it throw. An
  // empty span passes and still counts as a put.
  if (column < 1 || column - 1 + static_cast<int>(bytes.size()) > columns_) {
    throw std::out_of_range("characters beyond the row");
  }
  ++puts_;
  for (std::uint8_t byte : bytes) cell(row, column++) = {byte, kNormal};
}

// The first cell of a row; the row after the last one gives the end of the cells.
std::vector<SimulatedDisplay::Cell>::iterator SimulatedDisplay::row_start(int row) {
  return cells_.begin() + static_cast<std::ptrdiff_t>(row - 1) * columns_;
}

void SimulatedDisplay::scroll_up(int top, int bottom) {
  check_rows(top, bottom);
  ++scrolls_;
  const auto first = row_start(top);
  const auto last = row_start(bottom + 1);
  // Moving forwards is right for the overlap, because the target lies before the source. With top
  // equal to bottom nothing moves and the row is only blanked.
  std::move(first + columns_, last, first);
  std::fill(last - columns_, last, Cell{});
}

void SimulatedDisplay::clear_rows(int top, int bottom) {
  check_rows(top, bottom);
  std::fill(row_start(top), row_start(bottom + 1), Cell{});
}

void SimulatedDisplay::set_cursor(CursorPosition position) {
  check_rows(position.row, position.row);
  if (position.column < 1 || position.column > columns_) {
    throw std::out_of_range("cursor beyond the row");
  }
  cursor_ = position;
}

void SimulatedDisplay::set_cursor_shape(CursorShape shape) {
  shape_ = shape;
}

std::string SimulatedDisplay::row(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column) {
    text.push_back(static_cast<char>(cell(row, column).character));
  }
  return text;
}

std::string SimulatedDisplay::trimmed_row(int row) const {
  std::string text = this->row(row);
  // For a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text
  // goes.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::vector<std::string> SimulatedDisplay::trimmed_rows() const {
  std::vector<std::string> rows;
  for (int number = 1; number <= rows_; ++number) rows.push_back(trimmed_row(number));
  return rows;
}

std::uint8_t SimulatedDisplay::attribute(int row, int column) const {
  return cell(row, column).attribute;
}

// Leaves the cursor and the counters alone, so puts() does not include text placed this way.
void SimulatedDisplay::draw(int row, std::string_view text, std::uint8_t attribute) {
  int column = 1;
  for (char c : text) cell(row, column++) = {static_cast<std::uint8_t>(c), attribute};
}

SimulatedDisplay::Cell& SimulatedDisplay::cell(int row, int column) {
  // Row 2, column 1 of an 80-column screen is index 80.
  return cells_.at(static_cast<std::size_t>((row - 1) * columns_ + column - 1));
}

const SimulatedDisplay::Cell& SimulatedDisplay::cell(int row, int column) const {
  return cells_.at(static_cast<std::size_t>((row - 1) * columns_ + column - 1));
}

void SimulatedDisplay::check_rows(int top, int bottom) const {
  if (top < 1 || bottom > rows_ || top > bottom) throw std::out_of_range("rows beyond the screen");
}

}  // namespace routecut

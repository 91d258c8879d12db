/*
 * Shows text on the display as a console with its own cursor, row_ and column_. write splits the
 * text into runs of glyphs, which put_glyphs lays out row by row, and control bytes, which
 * act_on_control turns into moves. Text lives in rows 1 to rows_ - 1, and the last row is left to
 * the key line. column_ may be columns_ + 1, meaning the row is full and the wrap is still to
 * come.
 */
#include "console/screen.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/dos.h"
#include "strings/byte_runs.h"

namespace routecut {
namespace {

constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kHome = 11;
constexpr std::uint8_t kClear = 12;
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kCursorRight = 28;
constexpr std::uint8_t kCursorLeft = 29;
constexpr std::uint8_t kCursorUp = 30;
constexpr std::uint8_t kCursorDown = 31;
constexpr int kTabWidth = 8;
// Each function key takes a field of this many columns on the label line.
constexpr int kKeyLabelWidth = 8;
constexpr int kFunctionKeys = 10;

// Whether bytes act on the cursor instead of being shown: for one byte or a
// block of them at a time.
constexpr auto kIsControl = [](auto bytes) {
  return (bytes == kBell) | (bytes == kTab) | (bytes == kLineFeed) | (bytes == kHome) |
         (bytes == kClear) | (bytes == kCarriageReturn) | (bytes == kCursorRight) |
         (bytes == kCursorLeft) | (bytes == kCursorUp) | (bytes == kCursorDown);
};

}  // namespace

Screen::Screen(Dos& dos, Display& display) : dos_(dos), display_(display) {}

void Screen::start() {
  started_ = true;
  const ScreenStart start = display_.start_output();
  // At least two rows, so that one remains for text above the key line, and at least one column,
  // since step_back divides by columns_.
  rows_ = std::max(start.rows, 2);
  columns_ = std::max(start.columns, 1);
  row_ = std::clamp(start.cursor.row, 1, rows_);
  column_ = std::clamp(start.cursor.column, 1, columns_);
  // The last row is not for text. The cursor moves up one row, but the scroll this calls for waits
  // until a glyph is shown; home or clear before that cancels it.
  if (row_ == rows_) {
    row_ = rows_ - 1;
    scroll_before_first_character_ = true;
  }
}

void Screen::write(std::string_view text) {
  start_once();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t size = text.size();
  std::size_t at = 0;
  while (at < size) {
    const std::size_t end = at + length_before(bytes + at, size - at, kIsControl);
    if (end > at) {
      put_glyphs(bytes + at, end - at);
      at = end;
    } else {
      act_on_control(bytes[at++]);
    }
  }
  show_cursor();
}

// The part that fits on the row goes to the display in one call; the rest
// wraps row by row.
void Screen::put_glyphs(const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    // Wrapping first leaves room for at least one glyph; with no room the run would be 0 and the
    // loop would never end.
    wrap_if_full();
    if (scroll_before_first_character_) {
      scroll_before_first_character_ = false;
      display_.scroll_up(1, rows_ - 1);
    }
    const int room_columns = columns_ - column_ + 1;
    const auto room = static_cast<std::size_t>(room_columns);
    const std::size_t run = std::min(count, room);
    display_.put_characters(row_, column_, {bytes, run});
    // With 80 columns, 10 bytes from column 75 put 6 here and leave column_ at 81; the next round
    // wraps and puts 4 on the next row. Text that ends exactly at column 80 does not wrap yet.
    column_ += static_cast<int>(run);
    bytes += run;
    count -= run;
  }
}

void Screen::wrap_if_full() {
  if (column_ > columns_) new_line();
}

void Screen::act_on_control(std::uint8_t byte) {
  const int last_row = rows_ - 1;
  switch (byte) {
    case kBell:
      // The bell goes round the display, straight to DOS, so the output before it is flushed
      // first.
      display_.flush();
      dos_.direct_console_output(kBell);
      break;
    case kTab:
      tab();
      break;
    case kLineFeed:
    case kCarriageReturn:
      new_line();
      break;
    case kHome:
      row_ = column_ = 1;
      scroll_before_first_character_ = false;
      break;
    case kClear:
      // Stops above the last row, so the key line stays.
      display_.clear_rows(1, last_row);
      row_ = column_ = 1;
      scroll_before_first_character_ = false;
      break;
    case kCursorRight:
      // At the end of a row, full or not, the cursor goes to the start of the next one; on the
      // last text row it stays.
      if (column_ < columns_) {
        ++column_;
      } else if (row_ < last_row) {
        ++row_;
        column_ = 1;
      }
      break;
    case kCursorLeft:
      if (column_ > 1) {
        --column_;  // from W + 1 as well: the row's last column
      } else if (row_ > 1 && row_ <= last_row) {
        --row_;
        column_ = columns_;
      }
      break;
    case kCursorUp:
      if (row_ > 1 && row_ <= last_row) --row_;
      break;
    case kCursorDown:
      if (row_ < last_row) ++row_;
      break;
    default:
      break;
  }
}

// Blanks up to the next tab column (9, 17, ...), at most to the end of the row.
void Screen::tab() {
  static constexpr std::array<std::uint8_t, kTabWidth> kBlanks = {' ', ' ', ' ', ' ',
                                                                  ' ', ' ', ' ', ' '};
  wrap_if_full();
  // At 20 columns, column 18 would need 7 blanks to reach 25, but only 3 columns are left.
  const int blanks = std::min(kTabWidth - (column_ - 1) % kTabWidth, columns_ - column_ + 1);
  put_glyphs(kBlanks.data(), static_cast<std::size_t>(blanks));
}

void Screen::new_line() {
  start_once();
  column_ = 1;
  // On the last text row the text moves up instead of the cursor moving down. A full row needs no
  // wrap of its own first: the line end takes its place.
  if (row_ >= rows_ - 1) {
    row_ = rows_ - 1;
    display_.scroll_up(1, rows_ - 1);
  } else {
    ++row_;
  }
  show_cursor();
}

int Screen::width() {
  start_once();
  return columns_;
}

int Screen::used_columns() {
  start_once();
  return column_ - 1;
}

void Screen::step_back(std::size_t positions) {
  start_once();
  if (positions == 0) return;
  // Positions counted from column 1 of the window's first row.
  const long long linear = static_cast<long long>(row_ - 1) * columns_ + (column_ - 1);
  // With 80 columns, row 3 column 5 is 164; ten back is 154, row 2 column 75. Going back too far
  // stops at row 1, column 1. A full row counts as the start of the next, so one back from it is
  // its last column.
  const long long target = std::max(0LL, linear - static_cast<long long>(positions));
  row_ = static_cast<int>(target / columns_) + 1;
  column_ = static_cast<int>(target % columns_) + 1;
  show_cursor();
}

void Screen::rest_cursor() {
  start_once();
  // Carries out the wrap that a full row still has waiting, so the cursor rests where the next
  // glyph will go.
  if (column_ > columns_) {
    new_line();
  } else {
    show_cursor();
  }
}

void Screen::set_cursor_shape(CursorShape shape) {
  display_.set_cursor_shape(shape);
}

void Screen::switch_key_line() {
  start_once();
  key_line_shown_ = !key_line_shown_;
  // Starts as a whole row of blanks, which also wipes the labels when the line is switched off.
  std::string line(static_cast<std::size_t>(columns_), ' ');
  if (key_line_shown_) {
    // Only whole fields are labelled: ten keys at 80 columns, five at 40.
    const int keys = std::min(kFunctionKeys, columns_ / kKeyLabelWidth);
    for (int key = 1; key <= keys; ++key) {
      const int label_start = (key - 1) * kKeyLabelWidth;
      // Key 10 is labelled 0, as 10 % 10 is 0.
      line[static_cast<std::size_t>(label_start)] = static_cast<char>('0' + key % kFunctionKeys);
    }
  }
  display_.put_characters(rows_, 1,
                          {reinterpret_cast<const std::uint8_t*>(line.data()), line.size()});
  show_cursor();
}

void Screen::flush() {
  display_.flush();
}

// The visible cursor stays on column W while the row is full.
void Screen::show_cursor() {
  display_.set_cursor({row_, std::min(column_, columns_)});
}

}  // namespace routecut

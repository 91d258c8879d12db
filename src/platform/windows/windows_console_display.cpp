/*
 * Keeps a copy of the console's window in memory and sends changed rows to the screen in blocks.
 * start_output() must come first, as it measures the window and fills the cells and the row table
 * that the drawing calls index. Writing, scrolling and clearing then alter the copy and widen the
 * range of changed rows; draw() sends that range and empties it. Rows and columns count from 1
 * within the window, and top_ and left_ turn them into places in the buffer.
 */
#include "platform/windows/windows_console_display.h"

#include <algorithm>
#include <numeric>

#include "platform/windows/windows_console.h"
#include "platform/windows/windows_text.h"

namespace routecut {
namespace {

constexpr ScreenStart kOrdinaryScreen{25, 80, {}};
constexpr WORD kLightGreyOnBlack = 7;
// The cursor's height in per cent of a character cell: an underline in
// overwrite mode, a block in insert mode.
constexpr DWORD kUnderline = 25;
constexpr DWORD kBlock = 100;
// How old the last draw may grow while output goes on.
constexpr ULONGLONG kDrawInterval = 10;

constexpr CHAR_INFO kBlank{{L' '}, kLightGreyOnBlack};

}  // namespace

WindowsConsoleDisplay::WindowsConsoleDisplay(WindowsConsole& console) : console_(console) {
  // All 256 bytes are converted once here, so drawing a character is only a table lookup.
  std::array<std::uint8_t, 256> bytes{};
  std::iota(bytes.begin(), bytes.end(), 0);
  const std::wstring shown = glyphs(bytes);
  std::copy(shown.begin(), shown.end(), glyphs_.begin());
}

ScreenStart WindowsConsoleDisplay::start_output() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ScreenStart start = kOrdinaryScreen;
  if (console_.has_output() && GetConsoleScreenBufferInfo(console_.output(), &info) != 0) {
    // The window's edges are inclusive, hence the 1 added below: Top 100 and Bottom 124 are 25
    // rows, and a cursor at Y 105 is in row 6.
    top_ = info.srWindow.Top;
    left_ = info.srWindow.Left;
    start = {info.srWindow.Bottom - info.srWindow.Top + 1,
             info.srWindow.Right - info.srWindow.Left + 1,
             {info.dwCursorPosition.Y - top_ + 1, info.dwCursorPosition.X - left_ + 1}};
  }
  rows_ = std::max(start.rows, 1);
  columns_ = std::max(start.columns, 1);
  cells_.assign(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_), kBlank);
  row_at_.resize(static_cast<std::size_t>(rows_));
  std::iota(row_at_.begin(), row_at_.end(), 0);
  drawn_.reserve(cells_.size());
  // The rows the program leaves alone keep what they show, also when they scroll.
  if (console_.has_output()) {
    SMALL_RECT area{static_cast<SHORT>(left_), static_cast<SHORT>(top_),
                    static_cast<SHORT>(left_ + columns_ - 1), static_cast<SHORT>(top_ + rows_ - 1)};
    ReadConsoleOutputW(console_.output(), cells_.data(),
                       {static_cast<SHORT>(columns_), static_cast<SHORT>(rows_)}, {0, 0}, &area);
  }
  last_draw_ = GetTickCount64();
  return start;
}

void WindowsConsoleDisplay::put_characters(int row, int column,
                                           std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || row < 1 || row > rows_ || column < 1 || column > columns_) return;
  // Text is cut at the right edge, not wrapped: in 80 columns, column 78 leaves room for 3 bytes.
  const std::size_t count = std::min(bytes.size(), static_cast<std::size_t>(columns_ - column + 1));
  CHAR_INFO* cells = row_cells(row) + (column - 1);
  for (std::size_t at = 0; at < count; ++at) {
    cells[at].Char.UnicodeChar = glyphs_[bytes[at]];
    cells[at].Attributes = kLightGreyOnBlack;
  }
  changed(row, row);
  draw_when_due();
}

// With top 2 and bottom 4 on a fresh table, storage rows 1, 2, 3 become 2, 3, 1: window rows 2 and
// 3 show what 3 and 4 did, and storage row 1, now at the bottom, is blanked.
void WindowsConsoleDisplay::scroll_up(int top, int bottom) {
  top = std::max(top, 1);
  bottom = std::min(bottom, rows_);
  if (top > bottom) return;
  // The top row's cells become the new bottom row, blank.
  std::rotate(row_at_.begin() + (top - 1), row_at_.begin() + top, row_at_.begin() + bottom);
  blank(bottom);
  changed(top, bottom);
  draw_when_due();
}

void WindowsConsoleDisplay::clear_rows(int top, int bottom) {
  top = std::max(top, 1);
  bottom = std::min(bottom, rows_);
  if (top > bottom) return;
  for (int row = top; row <= bottom; ++row) blank(row);
  changed(top, bottom);
}

void WindowsConsoleDisplay::blank(int row) {
  std::fill_n(row_cells(row), columns_, kBlank);
}

// One range covers all changes, so rows 2 and 20 redraw the rows between them as well. Rows start
// at 1, which leaves 0 free to mean none.
void WindowsConsoleDisplay::changed(int top, int bottom) {
  if (changed_top_ == 0) {
    changed_top_ = top;
    changed_bottom_ = bottom;
  } else {
    changed_top_ = std::min(changed_top_, top);
    changed_bottom_ = std::max(changed_bottom_, bottom);
  }
}

void WindowsConsoleDisplay::draw_when_due() {
  // This is tested only when output arrives; what is left after the last output waits for flush().
  if (GetTickCount64() - last_draw_ >= kDrawInterval) draw();
}

// The changed rows go to the console in one call.
void WindowsConsoleDisplay::draw() {
  last_draw_ = GetTickCount64();
  if (changed_top_ == 0) return;
  const int top = changed_top_;
  const int bottom = changed_bottom_;
  changed_top_ = changed_bottom_ = 0;
  if (!console_.has_output()) return;
  drawn_.clear();
  // WriteConsoleOutputW wants the rows one after another in window order, and after a scroll they
  // may no longer lie so in cells_.
  for (int row = top; row <= bottom; ++row) {
    const CHAR_INFO* cells = row_cells(row);
    drawn_.insert(drawn_.end(), cells, cells + columns_);
  }
  SMALL_RECT area{static_cast<SHORT>(left_), static_cast<SHORT>(top_ + top - 1),
                  static_cast<SHORT>(left_ + columns_ - 1), static_cast<SHORT>(top_ + bottom - 1)};
  WriteConsoleOutputW(console_.output(), drawn_.data(),
                      {static_cast<SHORT>(columns_), static_cast<SHORT>(bottom - top + 1)}, {0, 0},
                      &area);
}

void WindowsConsoleDisplay::flush() {
  draw();
  if (!console_.has_output()) return;
  if (wanted_cursor_) {
    SetConsoleCursorPosition(console_.output(),
                             {static_cast<SHORT>(left_ + wanted_cursor_->column - 1),
                              static_cast<SHORT>(top_ + wanted_cursor_->row - 1)});
    wanted_cursor_.reset();
  }
  // shown_shape_ starts empty and so differs from the first shape asked for. The original has to
  // be noted before it is overwritten.
  if (wanted_shape_ && wanted_shape_ != shown_shape_) {
    console_.note_cursor_change();
    const CONSOLE_CURSOR_INFO info{*wanted_shape_ == CursorShape::insert ? kBlock : kUnderline,
                                   *wanted_shape_ != CursorShape::hidden};
    SetConsoleCursorInfo(console_.output(), &info);
    shown_shape_ = wanted_shape_;
  }
}

}  // namespace routecut

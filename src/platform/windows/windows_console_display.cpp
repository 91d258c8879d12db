#include "platform/windows/windows_console_display.h"

#include <windows.h>

#include <vector>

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

}  // namespace

ScreenStart WindowsConsoleDisplay::start_output() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!console_.has_output() || GetConsoleScreenBufferInfo(console_.output(), &info) == 0) {
    return kOrdinaryScreen;
  }
  top_ = info.srWindow.Top;
  left_ = info.srWindow.Left;
  columns_ = info.srWindow.Right - info.srWindow.Left + 1;
  const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  return {
      rows, columns_, {info.dwCursorPosition.Y - top_ + 1, info.dwCursorPosition.X - left_ + 1}};
}

void WindowsConsoleDisplay::put_characters(int row, int column,
                                           std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || !console_.has_output()) return;
  const std::wstring shown = glyphs(bytes);
  std::vector<CHAR_INFO> cells(shown.size());
  for (std::size_t at = 0; at < shown.size(); ++at) {
    cells[at].Char.UnicodeChar = shown[at];
    cells[at].Attributes = kLightGreyOnBlack;
  }
  SMALL_RECT area{buffer_column(column), buffer_row(row),
                  static_cast<short>(buffer_column(column) + static_cast<int>(cells.size()) - 1),
                  buffer_row(row)};
  WriteConsoleOutputW(console_.output(), cells.data(), {static_cast<short>(cells.size()), 1},
                      {0, 0}, &area);
}

void WindowsConsoleDisplay::scroll_up(int top, int bottom) {
  if (!console_.has_output()) return;
  if (top == bottom) {
    clear_rows(top, bottom);
    return;
  }
  const SMALL_RECT window{buffer_column(1), buffer_row(top), buffer_column(columns_),
                          buffer_row(bottom)};
  SMALL_RECT moved = window;
  moved.Top = buffer_row(top + 1);
  CHAR_INFO blank{};
  blank.Char.UnicodeChar = L' ';
  blank.Attributes = kLightGreyOnBlack;
  ScrollConsoleScreenBufferW(console_.output(), &moved, &window, {window.Left, window.Top}, &blank);
}

void WindowsConsoleDisplay::clear_rows(int top, int bottom) {
  if (!console_.has_output()) return;
  for (int row = top; row <= bottom; ++row) {
    DWORD done = 0;
    const COORD start{buffer_column(1), buffer_row(row)};
    FillConsoleOutputCharacterW(console_.output(), L' ', static_cast<DWORD>(columns_), start,
                                &done);
    FillConsoleOutputAttribute(console_.output(), kLightGreyOnBlack, static_cast<DWORD>(columns_),
                               start, &done);
  }
}

void WindowsConsoleDisplay::flush() {
  if (!console_.has_output()) return;
  if (wanted_cursor_) {
    SetConsoleCursorPosition(console_.output(), {buffer_column(wanted_cursor_->column),
                                                 buffer_row(wanted_cursor_->row)});
  }
  if (wanted_shape_ && wanted_shape_ != shown_shape_) {
    console_.note_cursor_change();
    const CONSOLE_CURSOR_INFO info{*wanted_shape_ == CursorShape::insert ? kBlock : kUnderline,
                                   *wanted_shape_ != CursorShape::hidden};
    SetConsoleCursorInfo(console_.output(), &info);
    shown_shape_ = wanted_shape_;
  }
}

}  // namespace routecut

#include "platform/host/host_terminal_display.h"

#include <charconv>
#include <string_view>

#include "platform/host/host_terminal.h"
#include "platform/host/host_terminal_glyphs.h"

namespace routecut {
namespace {

constexpr ScreenStart kOrdinaryScreen{25, 80, {}};

void write_number(HostTerminal& terminal, int number) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  terminal.write({digits, static_cast<std::size_t>(end - digits)});
}

// CSI a ; b final.
void write_sequence(HostTerminal& terminal, int a, int b, char final) {
  terminal.write("\x1b[");
  write_number(terminal, a);
  terminal.write(";");
  write_number(terminal, b);
  terminal.write({&final, 1});
}

bool plain_ascii(std::uint8_t byte) {
  return byte >= 0x20 && byte < 0x7F;
}

}  // namespace

HostTerminalDisplay::HostTerminalDisplay(HostTerminal& terminal) : terminal_(terminal) {}

ScreenStart HostTerminalDisplay::start_output() {
  ScreenStart start = terminal_.size().value_or(kOrdinaryScreen);
  columns_ = start.columns;
  if (std::optional<CursorPosition> cursor = terminal_.query_cursor()) {
    start.cursor = *cursor;
    row_ = cursor->row;
    column_ = cursor->column;
  } else {
    start.cursor = {start.rows, 1};
  }
  return start;
}

void HostTerminalDisplay::move_to(int row, int column) {
  if (row == row_ && column == column_ && !wrap_pending_) return;
  if (row == row_ && column == 1) {
    terminal_.write("\r");
  } else {
    write_sequence(terminal_, row, column, 'H');
  }
  row_ = row;
  column_ = column;
  wrap_pending_ = false;
}

// Runs of plain ASCII go out as they are; every other byte as its glyph.
void HostTerminalDisplay::put_characters(int row, int column, std::span<const std::uint8_t> bytes) {
  move_to(row, column);
  const std::size_t size = bytes.size();
  std::size_t at = 0;
  while (at < size) {
    std::size_t end = at;
    while (end < size && plain_ascii(bytes[end])) ++end;
    if (end > at) {
      terminal_.write({reinterpret_cast<const char*>(bytes.data() + at), end - at});
      at = end;
    } else {
      terminal_.write(glyph_utf8(bytes[at++]));
    }
  }
  column_ += static_cast<int>(size);
  if (column_ > columns_) {
    column_ = columns_;
    wrap_pending_ = true;
  }
}

// A line feed on the region's last row scrolls the region, as at the end of
// any terminal output; the column it leaves is not relied on.
void HostTerminalDisplay::scroll_up(int top, int bottom) {
  if (top != region_top_ || bottom != region_bottom_) {
    write_sequence(terminal_, top, bottom, 'r');
    terminal_.note_change(HostTerminal::scroll_region);
    region_top_ = top;
    region_bottom_ = bottom;
    row_ = column_ = 1;  // setting the region homes the cursor
    wrap_pending_ = false;
  }
  if (row_ != bottom) move_to(bottom, 1);
  terminal_.write("\n");
  column_ = 0;
  wrap_pending_ = false;
}

void HostTerminalDisplay::clear_rows(int top, int bottom) {
  for (int row = top; row <= bottom; ++row) {
    move_to(row, 1);
    terminal_.write("\x1b[2K");
  }
}

void HostTerminalDisplay::flush() {
  if (wanted_cursor_) move_to(wanted_cursor_->row, wanted_cursor_->column);
  show_shape();
  give_back_whole_screen();
  terminal_.flush();
}

// The system's own output after a flush (the bell, the stop texts) scrolls
// the whole screen, as it knows nothing of the text window: the region goes
// back to all rows, the cursor staying where it is, until the next scroll.
void HostTerminalDisplay::give_back_whole_screen() {
  if (region_top_ == 0) return;
  terminal_.write(
      "\x1b"
      "7"
      "\x1b[r"
      "\x1b"
      "8");
  region_top_ = region_bottom_ = 0;
}

void HostTerminalDisplay::show_shape() {
  if (!wanted_shape_) return;
  if (*wanted_shape_ == CursorShape::hidden) {
    if (!hidden_) {
      terminal_.write("\x1b[?25l");
      terminal_.note_change(HostTerminal::cursor_hidden);
      hidden_ = true;
    }
    return;
  }
  if (hidden_) {
    terminal_.write("\x1b[?25h");
    hidden_ = false;
  }
  if (shown_shape_ != wanted_shape_) {
    // Blinking underline in overwrite mode, blinking block in insert mode.
    terminal_.write(*wanted_shape_ == CursorShape::insert ? "\x1b[1 q" : "\x1b[3 q");
    terminal_.note_change(HostTerminal::cursor_shape);
    shown_shape_ = wanted_shape_;
  }
}

}  // namespace routecut

/*
 * Routes text by a flag fixed at construction: redirected output goes to one writer that counts
 * its own columns, otherwise the printer echo runs before the optional screen.
 */
#include "console/console.h"

namespace routecut {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

Console::Console(Dos& dos, Display* display, Printer* printer, bool output_redirected)
    : output_redirected_(output_redirected), printer_echo_(dos, printer), redirected_(dos) {
  if (display != nullptr) screen_.emplace(dos, *display);
}

void Console::console_write(std::string_view text) {
  write_past_screen(text);
  if (!output_redirected_ && screen_) screen_->write(text);
}

void Console::console_new_line() {
  if (output_redirected_) {
    redirected_.new_line();
  } else {
    printer_echo_.echo(kLineEnd);
    if (screen_) screen_->new_line();
  }
}

void Console::show_line_after_room_test(std::string_view text) {
  const bool on_screen = !output_redirected_ && screen_;
  const int used = on_screen ? screen_->used_columns() : redirected_.used_columns();
  const int width = on_screen ? screen_->width() : RedirectedOutput::kWidth;
  // With 70 of 80 columns used, 10 characters still fit and 11 start a new row. At column 0 the
  // test is skipped, so an overlong text gets no empty row before it.
  if (used != 0 && static_cast<int>(text.size()) > width - used) console_new_line();
  if (output_redirected_) {
    redirected_.write_line(text);
    return;
  }
  console_write(text);
  console_new_line();
}

void Console::write_past_screen(std::string_view text) {
  if (output_redirected_) {
    redirected_.write(text);
  } else {
    printer_echo_.echo(text);
  }
}

void Console::flush() {
  // Not tied to redirection, because the line editor may have drawn on the screen even then.
  if (screen_) screen_->flush();
}

}  // namespace routecut

#include "console/console.h"

#include <span>

#include "platform/dos.h"

namespace routecut {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

Console::Console(Dos& dos, bool output_redirected)
    : dos_(dos), output_redirected_(output_redirected) {}

void Console::console_write(std::string_view text) { write_redirected(text); }

void Console::console_new_line() {
  // A failed write to standard output is ignored.
  (void)dos_.write(kStandardOutput, as_bytes(kLineEnd));
  column_ = 1;
}

void Console::show_line(std::string_view text) {
  const int used = column_ - 1;
  if (used != 0 && static_cast<int>(text.size()) > width_ - used) console_new_line();
  console_write(text);
  console_new_line();
}

// A CR or an LF becomes CR LF; every other byte goes out as it is. Failed
// writes are ignored.
void Console::write_redirected(std::string_view text) {
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char byte = text[i];
    if (byte == '\r' || byte == '\n') {
      (void)dos_.write(kStandardOutput, as_bytes(text.substr(run_start, i - run_start)));
      (void)dos_.write(kStandardOutput, as_bytes(kLineEnd));
      run_start = i + 1;
      column_ = 1;
    } else if (byte == '\t') {
      column_ += 8 - (column_ - 1) % 8;
    } else if (byte == '\v' || byte == '\f') {
      column_ = 1;
    } else {
      ++column_;
    }
  }
  if (run_start < text.size()) (void)dos_.write(kStandardOutput, as_bytes(text.substr(run_start)));
}

}  // namespace routecut

#include "console/redirected_output.h"

#include <span>

#include "platform/dos.h"

namespace routecut {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr int kTabWidth = 8;

}  // namespace

RedirectedOutput::RedirectedOutput(Dos& dos) : dos_(dos) {}

void RedirectedOutput::write(std::string_view text) {
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    switch (text[i]) {
      case '\r':
      case '\n':
        write_bytes(text.substr(run_start, i - run_start));
        write_bytes(kLineEnd);
        run_start = i + 1;
        column_ = 1;
        break;
      case '\t':
        column_ += kTabWidth - (column_ - 1) % kTabWidth;
        break;
      case '\v':
      case '\f':
        column_ = 1;
        break;
      default:
        ++column_;
        break;
    }
  }
  write_bytes(text.substr(run_start));
}

void RedirectedOutput::new_line() {
  write_bytes(kLineEnd);
  column_ = 1;
}

void RedirectedOutput::write_bytes(std::string_view bytes) {
  if (bytes.empty()) return;
  (void)dos_.write(kStandardOutput,
                   std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace routecut

#include "console/redirected_output.h"

#include <cstdint>
#include <cstring>
#include <span>

#include "platform/dos.h"
#include "strings/byte_runs.h"
#include "strings/short_copy.h"

namespace routecut {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr int kTabWidth = 8;

}  // namespace

RedirectedOutput::RedirectedOutput(Dos& dos) : dos_(dos) {}

void RedirectedOutput::write(std::string_view text) {
  // The column is counted in a local: the text's bytes could otherwise alias it.
  int column = column_;
  std::size_t run_start = 0;
  const auto* const bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Each byte above the carriage return, the last one with a meaning here, takes a column.
    const std::size_t ordinary =
        length_before(bytes + i, text.size() - i, [](auto byte) { return byte <= '\r'; });
    column += static_cast<int>(ordinary);
    i += ordinary;
    if (i == text.size()) break;
    switch (text[i]) {
      case '\r':
      case '\n':
        write_bytes(text.substr(run_start, i - run_start));
        write_bytes(kLineEnd);
        run_start = i + 1;
        column = 1;
        break;
      case '\t':
        column += kTabWidth - (column - 1) % kTabWidth;
        break;
      case '\v':
      case '\f':
        column = 1;
        break;
      default:
        ++column;
        break;
    }
  }
  column_ = column;
  write_bytes(text.substr(run_start));
}

void RedirectedOutput::new_line() {
  write_bytes(kLineEnd);
  column_ = 1;
}

void RedirectedOutput::write_line(std::string_view text) {
  // Only a carriage return or a line feed would change the bytes; the column
  // is 1 after the line end whatever the text held. A short text is searched
  // for them in place and given with the line end for the system to join; a
  // longer one that fits is searched in the line area in whole blocks, for
  // the line area has room for the last.
  const auto is_line_end = [](auto byte) { return (byte == '\r') | (byte == '\n'); };
  const std::size_t size = text.size();
  const auto* const bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  if (size <= kLongestShortCopy) {
    if (!short_run_marked(bytes, size, is_line_end)) {
      if (dos_.write_joined_to_standard_output(
              {bytes, size},
              {reinterpret_cast<const std::uint8_t*>(kLineEnd.data()), kLineEnd.size()})) {
        column_ = 1;
        return;
      }
      copy_short(line_.data(), bytes, size);
      write_line_area(size);
      return;
    }
  } else if (size + kLineEnd.size() <= line_.size()) {
    std::memcpy(line_.data(), bytes, size);
    if (length_before_in_blocks(line_.data(), size, is_line_end) == size) {
      write_line_area(size);
      return;
    }
  }
  write(text);
  new_line();
}

void RedirectedOutput::write_line_area(std::size_t size) {
  std::memcpy(line_.data() + size, kLineEnd.data(), kLineEnd.size());
  write_bytes({reinterpret_cast<const char*>(line_.data()), size + kLineEnd.size()});
  column_ = 1;
}

void RedirectedOutput::write_bytes(std::string_view bytes) {
  if (bytes.empty()) return;
  (void)dos_.write(kStandardOutput,
                   std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace routecut

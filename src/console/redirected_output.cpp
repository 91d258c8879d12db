/*
 * Passes text on to DOS in runs cut at CR and LF, while write counts the column beside them. The
 * runs go out through write_bytes, which leaves column_ alone, so write and new_line set it
 * themselves. write_line_by_the_rule joins the two for the lines that the inline write_line does
 * not take.
 */
#include "console/redirected_output.h"

#include <cstdint>
#include <span>

#include "platform/dos.h"
#include "strings/byte_runs.h"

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
        // CR and LF are each replaced by the pair, so a CR LF in the text comes out as two line
        // ends; the empty run between them is not written.
        write_bytes(text.substr(run_start, i - run_start));
        write_bytes(kLineEnd);
        run_start = i + 1;
        column = 1;
        break;
      case '\t':
        // From column 3 the step is 8 - 2 = 6, to column 9; from column 9 it is a whole 8, to 17.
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

[[gnu::noinline]] void RedirectedOutput::write_line_by_the_rule(std::string_view text) {
  write(text);
  new_line();
}

void RedirectedOutput::write_bytes(std::string_view bytes) {
  if (bytes.empty()) return;
  (void)dos_.write(kStandardOutput,
                   std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace routecut

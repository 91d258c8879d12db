// The terminal's key decoder over any byte stream, cut anywhere: a decoded
// key takes at least one byte and no more than it was given; with no more
// bytes to come it never asks for more; and a key decoded from the first
// bytes of a stream, when the decoder did not ask for more, is the key that
// the whole stream begins with, so a cut between two reads changes nothing.
#include <cstddef>
#include <cstdint>
#include <span>

#include "finding.h"
#include "platform/host/host_terminal_keys.h"

namespace {

using routecut::TerminalKey;
using routecut::fuzzing::finding;

bool same(const TerminalKey& a, const TerminalKey& b) {
  if (a.length != b.length || a.shift != b.shift || a.key.has_value() != b.key.has_value()) {
    return false;
  }
  return !a.key || (a.key->character == b.key->character && a.key->scan == b.key->scan);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t erase = data[0];
  std::span<const std::uint8_t> stream(data + 1, size - 1);
  while (!stream.empty()) {
    const TerminalKey whole = routecut::decode_terminal_key(stream, erase, true);
    if (whole.length == 0 || whole.length > stream.size()) finding("a complete decode of no key");
    const TerminalKey open = routecut::decode_terminal_key(stream, erase, false);
    if (open.length != 0 && !same(open, whole)) finding("more to come changes a decoded key");
    for (std::size_t cut = 1; cut <= stream.size(); ++cut) {
      const TerminalKey part = routecut::decode_terminal_key(stream.first(cut), erase, false);
      if (part.length > cut) finding("a decode took more bytes than it had");
      if (part.length != 0 && !same(part, open)) {
        finding("a cut changes the key");
      }
      if (part.length != 0) break;
    }
    stream = stream.subspan(whole.length);
  }
  return 0;
}

#include "platform/host/host_terminal_keys.h"

#include <algorithm>
#include <array>

#include "platform/host/host_terminal_glyphs.h"
#include "platform/pc_keys.h"

namespace routecut {
namespace {

constexpr std::uint8_t kEscape = 0x1B;
constexpr std::uint8_t kBackspace = 0x08;

// Modifier bits of an xterm sequence parameter (the parameter less 1).
constexpr int kModifierShift = 1;
constexpr int kModifierAlt = 2;
constexpr int kModifierCtrl = 4;
// Larger than any number of a key's sequence.
constexpr int kLargestParameter = 9999;

// Scan codes of the printable ASCII characters from 0x20 on (US layout).
constexpr std::array<std::uint8_t, 95> kAsciiScan = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,
};

// The characters typed with Shift held on a US keyboard.
constexpr bool shifted(std::uint8_t c) {
  constexpr std::string_view kShifted = "!\"#$%&()*+:<>?@^_{|}~";
  return (c >= 'A' && c <= 'Z') || kShifted.find(static_cast<char>(c)) != std::string_view::npos;
}

std::uint8_t shift_state(int modifiers) {
  std::uint8_t shift = 0;
  if (modifiers & kModifierShift) shift |= shift_state::kLeftShift;
  if (modifiers & kModifierAlt) shift |= shift_state::kAlt;
  if (modifiers & kModifierCtrl) shift |= shift_state::kCtrl;
  return shift;
}

TerminalKey navigation_key(EditingKey key, int modifiers, std::size_t length) {
  return {editing_key(key, shift_state(modifiers)), shift_state(modifiers), length};
}

// F1 to F12, with Shift, Ctrl or Alt.
TerminalKey function_key(int number, int modifiers, std::size_t length) {
  return {routecut::function_key(number, shift_state(modifiers)), shift_state(modifiers), length};
}

TerminalKey skipped(std::size_t length) {
  return {std::nullopt, 0, length};
}

// The final byte of a sequence that ends in a letter: ESC [ ... A, ESC O P.
std::optional<TerminalKey> letter_key(std::uint8_t final, int modifiers, std::size_t length) {
  switch (final) {
    case 'A':
      return navigation_key(EditingKey::up, modifiers, length);
    case 'B':
      return navigation_key(EditingKey::down, modifiers, length);
    case 'C':
      return navigation_key(EditingKey::right, modifiers, length);
    case 'D':
      return navigation_key(EditingKey::left, modifiers, length);
    case 'H':
      return navigation_key(EditingKey::home, modifiers, length);
    case 'F':
      return navigation_key(EditingKey::end, modifiers, length);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return function_key(final - 'P' + 1, modifiers, length);
    default:
      return std::nullopt;
  }
}

// ESC [ number ~ and ESC [ number ; modifier ~.
TerminalKey tilde_key(int number, int modifiers, std::size_t length) {
  switch (number) {
    case 1:
    case 7:
      return navigation_key(EditingKey::home, modifiers, length);
    case 2:
      return navigation_key(EditingKey::ins, modifiers, length);
    case 3:
      return navigation_key(EditingKey::del, modifiers, length);
    case 4:
    case 8:
      return navigation_key(EditingKey::end, modifiers, length);
    case 5:
      return navigation_key(EditingKey::page_up, modifiers, length);
    case 6:
      return navigation_key(EditingKey::page_down, modifiers, length);
    default:
      break;
  }
  if (number >= 11 && number <= 15) return function_key(number - 10, modifiers, length);
  if (number >= 17 && number <= 21) return function_key(number - 11, modifiers, length);
  if (number == 23 || number == 24) return function_key(number - 12, modifiers, length);
  return skipped(length);
}

// ESC [ parameters final. The first two parameters are kept.
TerminalKey control_sequence(std::span<const std::uint8_t> bytes, bool complete) {
  if (bytes.size() > 2 && bytes[2] == '[') {  // the Linux console's F1 to F5: ESC [ [ A
    if (bytes.size() == 3) return {std::nullopt, 0, complete ? 1U : 0U};
    if (bytes[3] >= 'A' && bytes[3] <= 'E') return function_key(bytes[3] - 'A' + 1, 0, 4);
    return skipped(4);
  }
  std::array<int, 2> parameters = {0, 0};
  std::size_t count = 0;
  for (std::size_t at = 2; at < bytes.size(); ++at) {
    const std::uint8_t byte = bytes[at];
    if (byte >= '0' && byte <= '9') {
      // A number beyond any key's stays there, without overflowing.
      if (count < parameters.size()) {
        parameters[count] = std::min(parameters[count] * 10 + (byte - '0'), kLargestParameter);
      }
    } else if (byte == ';') {
      ++count;
    } else if (byte >= 0x40 && byte <= 0x7E) {
      const std::size_t length = at + 1;
      const int modifiers = parameters[1] > 1 ? parameters[1] - 1 : 0;
      if (byte == '~') return tilde_key(parameters[0], modifiers, length);
      if (byte == 'Z') return {Key{0, scan_code::kTab}, shift_state::kLeftShift, length};
      // A cursor-position report (ESC [ row ; column R) is not F3.
      if (byte == 'R' && !(parameters[0] == 1 && count == 1)) return skipped(length);
      if (std::optional<TerminalKey> key = letter_key(byte, modifiers, length)) return *key;
      return skipped(length);
    } else if (byte < 0x20 || byte > 0x7E) {
      return skipped(at);  // not a sequence after all
    }
  }
  return {std::nullopt, 0, complete ? 1U : 0U};
}

// ESC O final, with an optional modifier digit between.
TerminalKey single_shift(std::span<const std::uint8_t> bytes, bool complete) {
  std::size_t at = 2;
  int modifiers = 0;
  if (at < bytes.size() && bytes[at] >= '1' && bytes[at] <= '9') modifiers = bytes[at++] - '1';
  if (at >= bytes.size()) return {std::nullopt, 0, complete ? 1U : 0U};
  if (std::optional<TerminalKey> key = letter_key(bytes[at], modifiers, at + 1)) return *key;
  return skipped(at + 1);
}

TerminalKey escape_key(std::span<const std::uint8_t> bytes, bool complete) {
  const TerminalKey escape{Key{kEscape, scan_code::kEscape}, 0, 1};
  if (bytes.size() == 1) return complete ? escape : TerminalKey{};
  TerminalKey sequence;
  if (bytes[1] == '[') {
    sequence = control_sequence(bytes, complete);
  } else if (bytes[1] == 'O') {
    sequence = single_shift(bytes, complete);
  } else {
    return escape;
  }
  // An unfinished sequence with nothing more to come is the Esc key alone.
  if (sequence.length == 1) return escape;
  return sequence;
}

// The scan code of a Ctrl-letter key and of the other control bytes.
std::uint8_t control_scan(std::uint8_t byte) {
  switch (byte) {
    case 0x09:
      return scan_code::kTab;
    case 0x0D:
      return scan_code::kEnter;
    case 0x1C:
      return 0x2B;  // Ctrl-backslash
    case 0x1D:
      return 0x1B;  // Ctrl-]
    case 0x1E:
      return 0x07;  // Ctrl-^
    case 0x1F:
      return 0x0C;  // Ctrl-_
    default:
      return kAsciiScan[static_cast<std::size_t>(byte + 'a' - 1 - 0x20)];
  }
}

TerminalKey utf8_key(std::span<const std::uint8_t> bytes, bool complete) {
  const std::uint8_t lead = bytes[0];
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (length == 1) return skipped(1);  // a stray continuation byte
  if (bytes.size() < length) return complete ? skipped(bytes.size()) : TerminalKey{};
  char32_t character = lead & (0x7F >> length);
  for (std::size_t at = 1; at < length; ++at) {
    if ((bytes[at] & 0xC0) != 0x80) return skipped(at);
    character = (character << 6) | (bytes[at] & 0x3F);
  }
  const std::optional<std::uint8_t> byte = byte_of_glyph(character);
  if (!byte) return skipped(length);
  return {Key{*byte, 0}, 0, length};
}

}  // namespace

TerminalKey decode_terminal_key(std::span<const std::uint8_t> bytes, std::uint8_t erase,
                                bool complete) {
  const std::uint8_t byte = bytes[0];
  if (byte == kEscape) return escape_key(bytes, complete);
  if (byte == erase || byte == kBackspace) return {Key{kBackspace, scan_code::kBackspace}, 0, 1};
  if (byte == 0) return {Key{0, 0x03}, shift_state::kCtrl, 1};  // Ctrl-2
  if (byte == 0x09 || byte == 0x0D) return {Key{byte, control_scan(byte)}, 0, 1};
  if (byte < 0x20) return {Key{byte, control_scan(byte)}, shift_state::kCtrl, 1};
  if (byte < 0x7F) {
    return {Key{byte, kAsciiScan[byte - 0x20]},
            shifted(byte) ? shift_state::kLeftShift : std::uint8_t{0}, 1};
  }
  if (byte == 0x7F) return {Key{byte, scan_code::kBackspace}, shift_state::kCtrl, 1};
  return utf8_key(bytes, complete);
}

}  // namespace routecut

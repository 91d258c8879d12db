// The PC's character set (code page 437) as the terminal shows it: each
// byte's glyph in UTF-8, and the byte of a typed Unicode character.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace routecut {

// The UTF-8 bytes of the glyph of a byte. The printable ASCII bytes are
// themselves; byte 0 is a blank.
[[nodiscard]] std::string_view glyph_utf8(std::uint8_t byte);

// The byte from 0x7F up whose glyph is this Unicode character, for a typed
// character beyond ASCII; nothing when the character set has none. (The
// glyphs of the control bytes are not typed as those bytes.)
[[nodiscard]] std::optional<std::uint8_t> byte_of_glyph(char32_t character);

}  // namespace routecut

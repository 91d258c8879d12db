/*
 * Checks the glyph table both ways: chosen bytes against their UTF-8 text, then the bytes from
 * 0x7F up through a small decoder and back.
 */
#include "platform/host/host_terminal_glyphs.h"

#include <gtest/gtest.h>

namespace routecut {
namespace {

TEST(HostTerminalGlyphsTest, BytesShowAsThePcCharacterSet) {
  struct Case {
    std::uint8_t byte;
    std::string_view utf8;
  };
  for (const Case& c :
       {Case{0x00, " "}, Case{0x01, "\u263A"}, Case{0x08, "\u25D8"}, Case{0x0E, "\u266B"},
        Case{0x1A, "\u2192"}, Case{0x1B, "\u2190"}, Case{'A', "A"}, Case{0x7F, "\u2302"},
        Case{0x80, "\u00C7"}, Case{0xB0, "\u2591"}, Case{0xC4, "\u2500"}, Case{0xE1, "\u00DF"},
        Case{0xFE, "\u25A0"}, Case{0xFF, "\u00A0"}}) {
    EXPECT_EQ(glyph_utf8(c.byte), c.utf8) << int{c.byte};
  }
}

TEST(HostTerminalGlyphsTest, TypedCharactersBeyondAsciiComeBackAsTheirBytes) {
  for (int byte = 0x7F; byte <= 0xFF; ++byte) {
    const std::string_view utf8 = glyph_utf8(static_cast<std::uint8_t>(byte));
    char32_t character = 0;
    const auto lead = static_cast<std::uint8_t>(utf8[0]);
    // The mask keeps the lead byte's payload bits: for C3 87, length 2 leaves 0xC3 & 0x1F = 3, and
    // 3 << 6 | 7 is 0xC7.
    character = utf8.size() == 1 ? lead : lead & (0x7F >> utf8.size());
    for (std::size_t at = 1; at < utf8.size(); ++at) {
      character = (character << 6) | (static_cast<std::uint8_t>(utf8[at]) & 0x3F);
    }
    EXPECT_EQ(byte_of_glyph(character), byte);
  }
  // U+263A is the glyph of control byte 0x01, which is not given back, and U+20AC is no glyph of
  // the set.
  EXPECT_EQ(byte_of_glyph(U'\u263A'), std::nullopt);
  EXPECT_EQ(byte_of_glyph(U'\u20AC'), std::nullopt);
}

}  // namespace
}  // namespace routecut

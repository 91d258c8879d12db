#include "platform/windows/windows_text.h"

#include <gtest/gtest.h>

#include <array>

namespace routecut {
namespace {

TEST(WindowsText, BytesShowAsThePcGlyphs) {
  struct Case {
    std::uint8_t byte;
    wchar_t glyph;
  };
  constexpr std::array kCases = {
      Case{0x00, L' '},      Case{0x01, L'\x263A'}, Case{0x0D, L'\x266A'}, Case{0x1A, L'\x2192'},
      Case{0x41, L'A'},      Case{0x7F, L'\x2302'}, Case{0x84, L'\x00E4'}, Case{0xB3, L'\x2502'},
      Case{0xDB, L'\x2588'}, Case{0xE1, L'\x00DF'}, Case{0xFF, L'\x00A0'},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(glyphs(std::span(&c.byte, 1)), std::wstring(1, c.glyph)) << int{c.byte};
  }
}

TEST(WindowsText, NamesKeepTheirBytesBothWays) {
  const std::string name =
      "C:\\NET\\\x8E"
      "BER.LST";  // 0x8E is a capital A with diaeresis
  EXPECT_EQ(wide_name(name),
            L"C:\\NET\\\x00C4"
            L"BER.LST");
  EXPECT_EQ(pc_name(wide_name(name)), name);
  // A name ends at its first NUL byte.
  EXPECT_EQ(wide_name(std::string_view("A.TXT\0B", 7)), L"A.TXT");
  EXPECT_EQ(pc_name(L"\x4E2D.TXT"), "?.TXT");
}

TEST(WindowsText, TypedCharactersAreTheirPcBytes) {
  EXPECT_EQ(pc_byte(L'a'), 'a');
  EXPECT_EQ(pc_byte(L'\x00E9'), 0x82);  // e acute
  EXPECT_EQ(pc_byte(L'\x03B1'), 0xE0);  // alpha
  EXPECT_EQ(pc_byte(L'\x4E2D'), std::nullopt);
  EXPECT_EQ(pc_byte(L'\x0100'), std::nullopt);  // no best fit: A with macron is not A
}

}  // namespace
}  // namespace routecut

/*
 * Checks decode_terminal_key on plain byte strings, with no terminal involved. The decode helper
 * flattens each result into a character, a scan code and a length, which two tables compare row by
 * row: one for escape sequences, one for single bytes and UTF-8 characters. The remaining tests
 * cover sequences cut short, with and without more bytes to come, and an erase byte other than
 * 0x7F.
 */
#include "platform/host/host_terminal_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace routecut {
namespace {

// A character and scan of -1 mean that no key came out. The length then tells why: above 0 for a
// sequence to skip, 0 for one that needs more bytes.
struct Decoded {
  int character;
  int scan;
  std::size_t length;
};

// Fixes the erase byte at 0x7F and drops the shift state, so a test that needs either must call
// the decoder itself. The size comes from the view, so a NUL byte is decoded like any other.
Decoded decode(std::string_view bytes, bool complete = false) {
  const TerminalKey key = decode_terminal_key(
      {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, 0x7F, complete);
  if (!key.key) return {-1, -1, key.length};
  return {key.key->character, key.key->scan, key.length};
}

// The rows run with complete false, so a finished sequence must be known by its last byte without
// waiting. The number after the semicolon is the modifier: ESC [ 1 ; 5 D takes 6 bytes and gives
// kCtrlLeft, while 3 in its place gives kAltLeft.
TEST(HostTerminalKeysTest, SequencesOfXtermLikeTerminals) {
  struct Case {
    std::string bytes;
    Decoded expected;
  };
  // 4294967311 is 2^32 + 15, so a number that wrapped at 32 bits would pass for 15 and give F5.
  // The row with 23 digits shows that leading zeros do not make a number too large. In the last
  // row the x after the arrow is not counted in the length.
  const Case cases[] = {
      {"\x1b[D", {0xE0, scan_code::kLeft, 3}},
      {"\x1b[C", {0xE0, scan_code::kRight, 3}},
      {"\x1bOA", {0xE0, scan_code::kUp, 3}},
      {"\x1b[B", {0xE0, scan_code::kDown, 3}},
      {"\x1b[1;5D", {0xE0, scan_code::kCtrlLeft, 6}},
      {"\x1b[1;5C", {0xE0, scan_code::kCtrlRight, 6}},
      {"\x1b[1;5F", {0xE0, scan_code::kCtrlEnd, 6}},
      {"\x1b[4;5~", {0xE0, scan_code::kCtrlEnd, 6}},
      {"\x1b[1;5H", {0xE0, scan_code::kCtrlHome, 6}},
      {"\x1b[6;5~", {0xE0, scan_code::kCtrlPageDown, 6}},
      {"\x1b[1;3D", {0x00, scan_code::kAltLeft, 6}},
      {"\x1b[1;2D", {0xE0, scan_code::kLeft, 6}},
      {"\x1b[H", {0xE0, scan_code::kHome, 3}},
      {"\x1b[1~", {0xE0, scan_code::kHome, 4}},
      {"\x1bOH", {0xE0, scan_code::kHome, 3}},
      {"\x1b[F", {0xE0, scan_code::kEnd, 3}},
      {"\x1b[4~", {0xE0, scan_code::kEnd, 4}},
      {"\x1b[2~", {0xE0, scan_code::kInsert, 4}},
      {"\x1b[3~", {0xE0, scan_code::kDelete, 4}},
      {"\x1b[5~", {0xE0, scan_code::kPageUp, 4}},
      {"\x1b[6~", {0xE0, scan_code::kPageDown, 4}},
      {"\x1bOP", {0, scan_code::kF1, 3}},
      {"\x1bOS", {0, scan_code::kF1 + 3, 3}},
      {"\x1b[11~", {0, scan_code::kF1, 5}},
      {"\x1b[15~", {0, scan_code::kF1 + 4, 5}},
      {"\x1b[17~", {0, scan_code::kF1 + 5, 5}},
      {"\x1b[21~", {0, scan_code::kF10, 5}},
      {"\x1b[23~", {0, scan_code::kF11, 5}},
      {"\x1b[24~", {0, scan_code::kF12, 5}},
      {"\x1b[1;5P", {0, scan_code::kCtrlF1, 6}},
      {"\x1b[24;2~", {0, scan_code::kShiftF11 + 1, 7}},
      {"\x1b[[A", {0, scan_code::kF1, 4}},
      {"\x1b[1;5R", {0, scan_code::kCtrlF1 + 2, 6}},
      {"\x1b[12;40R", {-1, -1, 8}},  // a cursor-position report
      {"\x1b[200~", {-1, -1, 6}},
      // A number too large for any key names none, however many digits it has.
      {"\x1b[4294967311~", {-1, -1, 13}},
      {"\x1b[00000000000000000000015~", {0, scan_code::kF1 + 4, 26}},
      {"\x1b[Dx", {0xE0, scan_code::kLeft, 3}},
  };
  for (const Case& c : cases) {
    const Decoded got = decode(c.bytes);
    EXPECT_EQ(got.character, c.expected.character) << testing::PrintToString(c.bytes);
    EXPECT_EQ(got.scan, c.expected.scan) << testing::PrintToString(c.bytes);
    EXPECT_EQ(got.length, c.expected.length) << testing::PrintToString(c.bytes);
  }
}

// A letter keeps its scan code in either case: a and A both give 0x1E. Characters beyond ASCII
// have scan code 0. ESC followed by x cannot grow into a sequence, so Esc is given at once and x
// is left for the next call.
TEST(HostTerminalKeysTest, BytesAsKeys) {
  struct Case {
    std::string bytes;
    Decoded expected;
  };
  // The NUL row needs the counted constructor, because a string made from a literal would end at
  // the NUL and be empty.
  const Case cases[] = {
      {"a", {'a', 0x1E, 1}},
      {"A", {'A', 0x1E, 1}},
      {" ", {' ', 0x39, 1}},
      {"~", {'~', 0x29, 1}},
      {"\x7f", {0x08, scan_code::kBackspace, 1}},  // the erase byte
      {"\x08", {0x08, scan_code::kBackspace, 1}},
      {"\r", {0x0D, scan_code::kEnter, 1}},
      {"\t", {0x09, scan_code::kTab, 1}},
      {"\x03", {0x03, 0x2E, 1}},
      {"\x1a", {0x1A, 0x2C, 1}},
      {"\x11", {0x11, 0x10, 1}},
      {"\x13", {0x13, 0x1F, 1}},
      {"\x1c", {0x1C, 0x2B, 1}},
      {"\x1d", {0x1D, 0x1B, 1}},
      {std::string(1, '\0'), {0, 0x03, 1}},
      {"\xc3\xa9", {0x82, 0, 2}},      // e acute
      {"\xe2\x96\x91", {0xB0, 0, 3}},  // light shade
      {"\xe2\x99\xaa", {-1, -1, 3}},   // a note: byte 13's glyph is not typed as Enter
      {"\xf0\x9f\x98\x80", {-1, -1, 4}},
      {"\x1bx", {0x1B, scan_code::kEscape, 1}},
  };
  for (const Case& c : cases) {
    const Decoded got = decode(c.bytes);
    EXPECT_EQ(got.character, c.expected.character) << testing::PrintToString(c.bytes);
    EXPECT_EQ(got.scan, c.expected.scan) << testing::PrintToString(c.bytes);
    EXPECT_EQ(got.length, c.expected.length) << testing::PrintToString(c.bytes);
  }
}

TEST(HostTerminalKeysTest, UnfinishedSequencesWaitUnlessNothingMoreComes) {
  for (std::string_view start : {"\x1b", "\x1b[", "\x1b[1;5", "\x1bO", "\x1b[[", "\xc3"}) {
    EXPECT_EQ(decode(start).length, 0U) << testing::PrintToString(start);
  }
  // Only the escape byte is taken, however long the start: of ESC [ 1 ; 5 the other four bytes
  // stay for later calls.
  for (std::string_view start : {"\x1b", "\x1b[", "\x1b[1;5", "\x1bO", "\x1b[["}) {
    const Decoded escape = decode(start, true);
    EXPECT_EQ(escape.character, 0x1B) << testing::PrintToString(start);
    EXPECT_EQ(escape.length, 1U);
  }
  // A lead byte without its continuation is no character, so it gives no key even at the end of
  // input.
  EXPECT_EQ(decode("\xc3", true).character, -1);
}

// Backspace follows the erase byte that is passed in: with 0x15 as that byte, 0x15 gives character
// 0x08 and 0x7F loses its special role.
TEST(HostTerminalKeysTest, TheTerminalsEraseByteIsBackspace) {
  const std::uint8_t erase[] = {0x15};
  const TerminalKey key = decode_terminal_key(erase, 0x15, false);
  ASSERT_TRUE(key.key);
  EXPECT_EQ(key.key->character, 0x08);
  const std::uint8_t del[] = {0x7F};
  const TerminalKey ordinary = decode_terminal_key(del, 0x15, false);
  ASSERT_TRUE(ordinary.key);
  EXPECT_EQ(ordinary.key->character, 0x7F) << "Ctrl-Backspace stays an ordinary byte";
}

}  // namespace
}  // namespace routecut

/*
 * Checks the key decoder against tables of made-up console records. record() builds the input, a
 * Case sets the expected event and key beside it, and expect_decoded() compares them field by
 * field. Ordinary presses, the PC's control keys and releases each have a test. No console is
 * needed, since the decoder takes a plain structure.
 */
#include "platform/windows/windows_console_keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace routecut {
namespace {

KEY_EVENT_RECORD record(WORD virtual_key, WORD scan, wchar_t character, DWORD control = 0,
                        bool down = true) {
  KEY_EVENT_RECORD r{};
  r.bKeyDown = down ? TRUE : FALSE;
  r.wRepeatCount = 1;
  r.wVirtualKeyCode = virtual_key;
  r.wVirtualScanCode = scan;
  r.uChar.UnicodeChar = character;
  r.dwControlKeyState = control;
  return r;
}

// One row of a table. An empty key means that the press is reported as an event but puts nothing
// in the buffer; Key{0, 0} is different, a key that is buffered.
struct Case {
  const char* what;
  KEY_EVENT_RECORD record;
  KeyEvent event;
  std::optional<Key> key;
};

void expect_decoded(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const ConsoleKey decoded = decode_console_key(c.record);
    EXPECT_EQ(decoded.event.scan_code, c.event.scan_code) << c.what;
    EXPECT_EQ(decoded.event.shift, c.event.shift) << c.what;
    // This ends the whole table at the first mismatch, as the key must not be read when there is
    // none; the other checks let the remaining cases go on.
    ASSERT_EQ(decoded.key.has_value(), c.key.has_value()) << c.what;
    if (c.key) {
      EXPECT_EQ(decoded.key->character, c.key->character) << c.what;
      EXPECT_EQ(decoded.key->scan, c.key->scan) << c.what;
    }
  }
}

constexpr DWORD kCtrl = LEFT_CTRL_PRESSED;
constexpr DWORD kAlt = LEFT_ALT_PRESSED;

// Several cases differ from a neighbour in one thing. Left with ENHANCED_KEY gets the prefix and
// Left without it a 0; Alt+1 loses its character, while Right Alt with Ctrl keeps the @. Esc comes
// with no character and still yields 0x1B. An e acute becomes the PC's byte 0x82, and a character
// with no such byte gives an event but no key.
TEST(WindowsConsoleKeys, PressesAreThePcKeys) {
  const std::vector<Case> cases = {
      {"a", record('A', 0x1E, L'a'), {0x1E, 0}, Key{'a', 0x1E}},
      {"Shift+A",
       record('A', 0x1E, L'A', SHIFT_PRESSED),
       {0x1E, shift_state::kLeftShift},
       Key{'A', 0x1E}},
      {"e acute", record(0, 0x11, L'\x00E9'), {0x11, 0}, Key{0x82, 0x11}},
      {"a character the PC lacks", record(0, 0x10, L'\x4E2D'), {0x10, 0}, std::nullopt},
      {"Ctrl+B", record('B', 0x30, 0x02, kCtrl), {0x30, shift_state::kCtrl}, Key{0x02, 0x30}},
      {"Ctrl+2",
       record('2', 0x03, 0, kCtrl | SHIFT_PRESSED),
       {0x03, shift_state::kCtrl | shift_state::kLeftShift},
       Key{0, 0x03}},
      {"Enter", record(VK_RETURN, 0x1C, L'\r'), {0x1C, 0}, Key{0x0D, scan_code::kEnter}},
      {"Esc without its character", record(VK_ESCAPE, 0x01, 0), {0x01, 0}, Key{0x1B, 0x01}},
      {"Backspace", record(VK_BACK, 0x0E, 0x08), {0x0E, 0}, Key{0x08, scan_code::kBackspace}},
      {"Shift+Tab",
       record(VK_TAB, 0x0F, L'\t', SHIFT_PRESSED),
       {0x0F, shift_state::kLeftShift},
       Key{0, scan_code::kTab}},
      {"Alt+A", record('A', 0x1E, L'a', kAlt), {0x1E, shift_state::kAlt}, Key{0, 0x1E}},
      {"Alt+1", record('1', 0x02, L'1', kAlt), {0x02, shift_state::kAlt}, Key{0, 0x78}},
      {"Alt+0", record('0', 0x0B, L'0', kAlt), {0x0B, shift_state::kAlt}, Key{0, 0x81}},
      {"Alt+=", record(VK_OEM_PLUS, 0x0D, L'=', kAlt), {0x0D, shift_state::kAlt}, Key{0, 0x83}},
      {"Right Alt typing @",
       record('Q', 0x10, L'@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED),
       {0x10, shift_state::kCtrl | shift_state::kAlt},
       Key{'@', 0x10}},
      {"F1", record(VK_F1, 0x3B, 0), {0x3B, 0}, Key{0, scan_code::kF1}},
      {"Shift+F10",
       record(VK_F10, 0x44, 0, SHIFT_PRESSED),
       {0x44, shift_state::kLeftShift},
       Key{0, 0x5D}},
      {"Ctrl+F11",
       record(VK_F11, 0x57, 0, kCtrl),
       {0x57, shift_state::kCtrl},
       Key{0, scan_code::kCtrlF11}},
      {"Alt+F12", record(VK_F12, 0x58, 0, kAlt), {0x58, shift_state::kAlt}, Key{0, 0x8C}},
      {"the cursor block's Left",
       record(VK_LEFT, 0x4B, 0, ENHANCED_KEY),
       {0x4B, 0},
       Key{kEnhancedKeyPrefix, scan_code::kLeft}},
      {"the keypad's Left", record(VK_LEFT, 0x4B, 0), {0x4B, 0}, Key{0, scan_code::kLeft}},
      {"Ctrl+Right",
       record(VK_RIGHT, 0x4D, 0, kCtrl | ENHANCED_KEY),
       {0x4D, shift_state::kCtrl},
       Key{kEnhancedKeyPrefix, scan_code::kCtrlRight}},
      {"Ctrl+End",
       record(VK_END, 0x4F, 0, kCtrl),
       {0x4F, shift_state::kCtrl},
       Key{0, scan_code::kCtrlEnd}},
      {"Alt+Delete",
       record(VK_DELETE, 0x53, 0, kAlt | ENHANCED_KEY),
       {0x53, shift_state::kAlt},
       Key{0, scan_code::kAltDelete}},
      {"Insert",
       record(VK_INSERT, 0x52, 0, ENHANCED_KEY),
       {0x52, 0},
       Key{kEnhancedKeyPrefix, scan_code::kInsert}},
      {"Ctrl alone", record(VK_CONTROL, 0x1D, 0, kCtrl), {0x1D, shift_state::kCtrl}, std::nullopt},
      {"Num Lock", record(VK_NUMLOCK, 0x45, 0), {0x45, 0}, std::nullopt},
  };
  expect_decoded(cases);
}

// The keys the interception acts on reach it as the PC's control keys.
TEST(WindowsConsoleKeys, ControlKeysAreThePcOnes) {
  // Pause must report Ctrl even when the record has none, and Ctrl+Break buffers Key{0, 0} rather
  // than nothing. Ctrl+P has its scan code changed from 0x19 to 0x37, but with Alt added it stays
  // 0x19 and is treated as an Alt key.
  const std::vector<Case> cases = {
      {"Pause", record(VK_PAUSE, 0x45, 0), {0x45, shift_state::kCtrl}, std::nullopt},
      {"Ctrl+Num Lock", record(VK_PAUSE, 0x45, 0, kCtrl), {0x45, shift_state::kCtrl}, std::nullopt},
      {"Ctrl+Break",
       record(VK_CANCEL, 0x46, 0, kCtrl | ENHANCED_KEY),
       {0x46, shift_state::kCtrl},
       Key{0, 0}},
      {"Ctrl+P for Ctrl+PrtSc",
       record('P', 0x19, 0x10, kCtrl),
       {0x37, shift_state::kCtrl},
       Key{0, 0x72}},
      {"Ctrl+PrtSc", record(VK_SNAPSHOT, 0x37, 0, kCtrl), {0x37, shift_state::kCtrl}, Key{0, 0x72}},
      {"PrtSc alone", record(VK_SNAPSHOT, 0x37, 0), {0x37, 0}, std::nullopt},
      {"Ctrl+Alt+P is no echo",
       record('P', 0x19, 0, kCtrl | kAlt),
       {0x19, shift_state::kCtrl | shift_state::kAlt},
       Key{0, 0x19}},
  };
  expect_decoded(cases);
}

// As presses, A, Ctrl+P and Left would each buffer a key, so an empty key here shows that the
// release took it away. The record for Left already has bit 7 set, and the result must still carry
// it.
TEST(WindowsConsoleKeys, ReleasesCarryTheReleaseBitAndNoKey) {
  for (const KEY_EVENT_RECORD& r :
       {record('A', 0x1E, L'a', 0, false), record(VK_PAUSE, 0x45, 0, 0, false),
        record('P', 0x19, 0x10, kCtrl, false), record(VK_LEFT, 0xCB, 0, ENHANCED_KEY, false)}) {
    const ConsoleKey decoded = decode_console_key(r);
    EXPECT_EQ(decoded.event.scan_code & 0x80, 0x80) << r.wVirtualKeyCode;
    EXPECT_FALSE(decoded.key.has_value()) << r.wVirtualKeyCode;
  }
  // 0x1E with 0x80 added is 0x9E, and 0x45 gives 0xC5 below: the other bits of the scan code have
  // to survive.
  EXPECT_EQ(decode_console_key(record('A', 0x1E, L'a', 0, false)).event.scan_code, 0x9E);
  EXPECT_EQ(decode_console_key(record(VK_PAUSE, 0x45, 0, 0, false)).event.scan_code, 0xC5);
}

}  // namespace
}  // namespace routecut

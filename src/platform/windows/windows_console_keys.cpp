/*
 * Turns one console key record into the scan code and shift state a PC keyboard would report, plus
 * the key to buffer for a press. decode_console_key() first picks out Pause, Ctrl+Break and print
 * screen, which get fixed scan codes, then the keys that buffer nothing, and leaves the rest to
 * buffered_key(). That function tries special keys before characters, so the order of its tests
 * matters. Nothing is kept here between records.
 */
#include "platform/windows/windows_console_keys.h"

#include <array>

#include "platform/pc_keys.h"
#include "platform/windows/windows_text.h"

namespace routecut {
namespace {

constexpr std::uint8_t kReleaseBit = 0x80;
constexpr std::uint8_t kNumLockScan = 0x45;
constexpr std::uint8_t kScrollLockScan = 0x46;
constexpr std::uint8_t kPrtScScan = 0x37;
// The key the BIOS buffers for Ctrl+PrtSc and for Ctrl+2.
constexpr Key kCtrlPrtSc{0, 0x72};
constexpr Key kCtrl2{0, 0x03};
// Alt with 1 .. 9, 0, - and =.
constexpr std::uint8_t kAltOne = 0x78;
constexpr std::uint8_t kAltMinus = 0x82;
constexpr std::uint8_t kAltEquals = 0x83;

struct NavigationKey {
  WORD virtual_key;
  EditingKey key;
};
constexpr std::array<NavigationKey, 10> kNavigation = {{
    {VK_UP, EditingKey::up},
    {VK_DOWN, EditingKey::down},
    {VK_LEFT, EditingKey::left},
    {VK_RIGHT, EditingKey::right},
    {VK_HOME, EditingKey::home},
    {VK_END, EditingKey::end},
    {VK_PRIOR, EditingKey::page_up},
    {VK_NEXT, EditingKey::page_down},
    {VK_INSERT, EditingKey::ins},
    {VK_DELETE, EditingKey::del},
}};

// Left and right Ctrl are merged, and so are left and right Alt; either Shift counts as the left
// one, as this state does not tell them apart.
std::uint8_t shift_of(DWORD control) {
  std::uint8_t shift = 0;
  if (control & SHIFT_PRESSED) shift |= shift_state::kLeftShift;
  if (control & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) shift |= shift_state::kCtrl;
  if (control & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) shift |= shift_state::kAlt;
  return shift;
}

bool modifier_or_lock(WORD virtual_key) {
  switch (virtual_key) {
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
      return true;
    default:
      return false;
  }
}

// Alt with a key of the main block: the BIOS gives no character, only a scan code.
Key alt_key(WORD virtual_key, std::uint8_t scan) {
  // The codes run from 0x78 for 1 to 0x80 for 9, and 0 follows as 0x81, just before the minus
  // sign's 0x82.
  if (virtual_key >= '1' && virtual_key <= '9') {
    return {0, static_cast<std::uint8_t>(kAltOne + virtual_key - '1')};
  }
  if (virtual_key == '0') return {0, static_cast<std::uint8_t>(kAltOne + 9)};
  if (virtual_key == VK_OEM_MINUS) return {0, kAltMinus};
  if (virtual_key == VK_OEM_PLUS) return {0, kAltEquals};
  return {0, scan};
}

// The character of a key that always has one, for a console that leaves it
// out (Wine's gives Esc none).
wchar_t own_character(WORD virtual_key, bool ctrl_or_alt) {
  // With Ctrl or Alt held no character is made up, so such a key is dropped if the console gave
  // none.
  if (ctrl_or_alt) return 0;
  switch (virtual_key) {
    case VK_ESCAPE:
      return 0x1B;
    case VK_RETURN:
      return 0x0D;
    case VK_BACK:
      return 0x08;
    case VK_TAB:
      return 0x09;
    default:
      return 0;
  }
}

std::optional<Key> buffered_key(const KEY_EVENT_RECORD& record, std::uint8_t scan,
                                std::uint8_t shift) {
  const WORD virtual_key = record.wVirtualKeyCode;
  const bool ctrl = (shift & shift_state::kCtrl) != 0;
  const bool alt = (shift & shift_state::kAlt) != 0;
  wchar_t character = record.uChar.UnicodeChar;
  for (const NavigationKey& key : kNavigation) {
    if (key.virtual_key != virtual_key) continue;
    // The separate cursor keys of an enhanced keyboard; the keypad's have no character.
    return editing_key(key.key, shift, (record.dwControlKeyState & ENHANCED_KEY) != 0);
  }
  if (virtual_key >= VK_F1 && virtual_key <= VK_F12) {
    return function_key(virtual_key - VK_F1 + 1, shift);
  }
  // Tested before the character, which would otherwise put a plain Tab, 0x09, in the buffer.
  if (virtual_key == VK_TAB && (shift & shift_state::kLeftShift) && !ctrl && !alt) {
    return Key{0, scan_code::kTab};
  }
  // Right Alt on many layouts is Ctrl+Alt and types a character of its own.
  const bool alt_graph = ctrl && alt && character != 0;
  // Right Alt with Q typing @ goes on to the character below; Alt+A, without Ctrl, ends here as
  // character 0 with its scan code.
  if (alt && !alt_graph) return alt_key(virtual_key, scan);
  // Ctrl+2 may carry no character and would then be dropped further down.
  if (ctrl && !alt && virtual_key == '2') return kCtrl2;
  if (character == 0) character = own_character(virtual_key, ctrl || alt);
  if (character == 0) return std::nullopt;
  const std::optional<std::uint8_t> byte = pc_byte(character);
  if (!byte) return std::nullopt;
  return Key{*byte, scan};
}

}  // namespace

ConsoleKey decode_console_key(const KEY_EVENT_RECORD& record) {
  const std::uint8_t release = record.bKeyDown ? 0 : kReleaseBit;
  const std::uint8_t shift = shift_of(record.dwControlKeyState);
  const WORD virtual_key = record.wVirtualKeyCode;
  // Bit 7 is kept free for the release bit: a release that comes with 0xCB is masked to 0x4B and
  // leaves as 0xCB again.
  const auto scan = static_cast<std::uint8_t>(record.wVirtualScanCode & 0x7F);
  const bool ctrl = (shift & shift_state::kCtrl) != 0;
  const bool alt = (shift & shift_state::kAlt) != 0;
  // Every result leaves through here, so a release gets its bit and loses its key in one place.
  const auto as = [&](std::uint8_t pc_scan, std::uint8_t pc_shift, std::optional<Key> key) {
    return ConsoleKey{{static_cast<std::uint8_t>(pc_scan | release), pc_shift},
                      record.bKeyDown ? key : std::nullopt};
  };
  if (virtual_key == VK_PAUSE) {
    return as(kNumLockScan, static_cast<std::uint8_t>(shift | shift_state::kCtrl), std::nullopt);
  }
  if (virtual_key == VK_CANCEL) {
    return as(kScrollLockScan, static_cast<std::uint8_t>(shift | shift_state::kCtrl), Key{0, 0});
  }
  // Ctrl+P reports scan code 0x37 in place of its own 0x19. Ctrl+Alt+P is left out and decoded
  // further down like other keys.
  if ((ctrl && !alt && virtual_key == 'P') || virtual_key == VK_SNAPSHOT) {
    return as(kPrtScScan, shift, ctrl ? std::optional<Key>(kCtrlPrtSc) : std::nullopt);
  }
  if (modifier_or_lock(virtual_key)) return as(scan, shift, std::nullopt);
  return as(scan, shift, buffered_key(record, scan, shift));
}

}  // namespace routecut

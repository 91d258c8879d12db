/*
 * Turns a key press without a character into a Key, from the key and the shift-state byte. Both
 * functions are plain lookups that keep no state: an editing key has a table row with one scan
 * code per modifier, and a function key adds its distance to the first code of a consecutive run.
 * Neither checks its range, so the caller must pass an EditingKey of the enum or a number from 1
 * to 12.
 */
#include "platform/pc_keys.h"

#include <array>
#include <cstddef>

namespace routecut {
namespace {

struct EditingScans {
  std::uint8_t plain;
  std::uint8_t ctrl;
  std::uint8_t alt;
};
// In the order of EditingKey.
constexpr std::array<EditingScans, 10> kEditingScans = {{
    {scan_code::kUp, scan_code::kCtrlUp, scan_code::kAltUp},
    {scan_code::kDown, scan_code::kCtrlDown, scan_code::kAltDown},
    {scan_code::kLeft, scan_code::kCtrlLeft, scan_code::kAltLeft},
    {scan_code::kRight, scan_code::kCtrlRight, scan_code::kAltRight},
    {scan_code::kHome, scan_code::kCtrlHome, scan_code::kAltHome},
    {scan_code::kEnd, scan_code::kCtrlEnd, scan_code::kAltEnd},
    {scan_code::kPageUp, scan_code::kCtrlPageUp, scan_code::kAltPageUp},
    {scan_code::kPageDown, scan_code::kCtrlPageDown, scan_code::kAltPageDown},
    {scan_code::kInsert, scan_code::kCtrlInsert, scan_code::kAltInsert},
    {scan_code::kDelete, scan_code::kCtrlDelete, scan_code::kAltDelete},
}};

}  // namespace

Key editing_key(EditingKey key, std::uint8_t shift, bool separate_block) {
  // The enum value is the table index, so a key added to EditingKey needs its row at the same
  // position.
  const EditingScans& scans = kEditingScans[static_cast<std::size_t>(key)];
  if (shift & shift_state::kAlt) return {0, scans.alt};
  const std::uint8_t scan = (shift & shift_state::kCtrl) ? scans.ctrl : scans.plain;
  return {separate_block ? kEnhancedKeyPrefix : std::uint8_t{0}, scan};
}

Key function_key(int number, std::uint8_t shift) {
  // Indexes both arrays of first codes below, whose order is plain, Shift, Ctrl, Alt.
  const std::size_t offset = (shift & shift_state::kAlt)         ? 3
                             : (shift & shift_state::kCtrl)      ? 2
                             : (shift & shift_state::kLeftShift) ? 1
                                                                 : 0;
  // F11 and F12 have runs of their own: Ctrl with F3 gives kCtrlF1 + 2, Ctrl with F12 gives
  // kCtrlF11 + 1.
  if (number <= 10) {
    constexpr std::array<std::uint8_t, 4> kFirst = {scan_code::kF1, scan_code::kShiftF1,
                                                    scan_code::kCtrlF1, scan_code::kAltF1};
    return {0, static_cast<std::uint8_t>(kFirst[offset] + number - 1)};
  }
  constexpr std::array<std::uint8_t, 4> kEleventh = {scan_code::kF11, scan_code::kShiftF11,
                                                     scan_code::kCtrlF11, scan_code::kAltF11};
  return {0, static_cast<std::uint8_t>(kEleventh[offset] + number - 11)};
}

}  // namespace routecut

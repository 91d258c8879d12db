/*
 * Pins down the key tables of the line editor. The byte and scan code tables are checked directly,
 * and key_command is then checked for its choice between them, which depends on the character
 * code, the scan code and the kind of keyboard. An absent command means that the key is typed into
 * the reply.
 */
#include "console/edit_keys.h"

#include <gtest/gtest.h>

namespace routecut {
namespace {

using Command = EditCommand;

TEST(EditKeysTest, ControlByteTable) {
  // The index is the byte itself. With three entries to a row, a row starts at a multiple of 3:
  // the third begins with byte 0x06, word_right.
  const std::optional<Command> expected[32] = {
      Command::bell,          std::nullopt,   Command::word_left,
      Command::break_editing, std::nullopt,   Command::delete_to_end,
      Command::word_right,    Command::bell,  Command::delete_left,
      Command::tab,           Command::skip,  Command::home,
      Command::bell,          Command::enter, Command::end,
      std::nullopt,           std::nullopt,   std::nullopt,
      Command::insert_switch, std::nullopt,   Command::key_line_switch,
      Command::delete_line,   std::nullopt,   std::nullopt,
      std::nullopt,           std::nullopt,   std::nullopt,
      Command::delete_line,   Command::right, Command::left,
      Command::bell,          Command::bell,
  };
  for (int byte = 0; byte < 32; ++byte) {
    EXPECT_EQ(control_byte_command(static_cast<std::uint8_t>(byte)), expected[byte]) << byte;
  }
  // The counter is an int because an 8-bit one would wrap from 0xFF to 0 and the loop would not
  // end.
  for (int byte = 0x20; byte <= 0xFF; ++byte) {
    EXPECT_EQ(control_byte_command(static_cast<std::uint8_t>(byte)), std::nullopt) << byte;
  }
}

TEST(EditKeysTest, ExtendedKeyTable) {
  struct Case {
    std::uint8_t scan;
    Command command;
  };
  // The up and down keys and the last entry, 0x1E, stand for scan codes without an editing
  // meaning, which sound the bell.
  for (const Case& c :
       {Case{scan_code::kLeft, Command::left}, Case{scan_code::kRight, Command::right},
        Case{scan_code::kCtrlLeft, Command::word_left},
        Case{scan_code::kCtrlRight, Command::word_right}, Case{scan_code::kHome, Command::home},
        Case{scan_code::kEnd, Command::end}, Case{scan_code::kCtrlEnd, Command::delete_to_end},
        Case{scan_code::kInsert, Command::insert_switch},
        Case{scan_code::kDelete, Command::delete_at_cursor}, Case{scan_code::kUp, Command::bell},
        Case{scan_code::kDown, Command::bell}, Case{scan_code::kCtrlHome, Command::bell},
        Case{scan_code::kCtrlPageDown, Command::bell}, Case{scan_code::kShiftF1, Command::bell},
        Case{0x1E, Command::bell}}) {
    EXPECT_EQ(extended_key_command(c.scan), c.command) << int{c.scan};
  }
  for (int f = scan_code::kF1; f <= scan_code::kF10; ++f) {
    EXPECT_EQ(extended_key_command(static_cast<std::uint8_t>(f)), Command::no_effect) << f;
  }
  EXPECT_EQ(extended_key_command(scan_code::kF11), Command::no_effect);
  EXPECT_EQ(extended_key_command(scan_code::kF12), Command::no_effect);
}

TEST(EditKeysTest, KeysAreExtendedByTheirCharacterCode) {
  struct Case {
    Key key;
    bool enhanced;
    std::optional<Command> command;
  };
  // The pairs differ in one part at a time. The prefix with kLeft moves the cursor only on an
  // enhanced keyboard, and with scan code 0 it is a character. 0x7F and 0x08 share the Backspace
  // scan code, yet only 0x08 deletes: the character decides, not the scan code.
  for (const Case& c : {
           Case{{0x00, 0x00}, true, Command::break_editing},
           Case{{0x00, scan_code::kLeft}, false, Command::left},
           Case{{kEnhancedKeyPrefix, scan_code::kLeft}, true, Command::left},
           Case{{0xF0, scan_code::kRight}, true, Command::right},
           Case{{kEnhancedKeyPrefix, scan_code::kLeft}, false, std::nullopt},
           Case{{kEnhancedKeyPrefix, 0x00}, true, std::nullopt},
           Case{{0x7F, scan_code::kBackspace}, true, std::nullopt},
           Case{{0x08, scan_code::kBackspace}, true, Command::delete_left},
           Case{{0x1A, 0x2C}, true, std::nullopt},
           Case{{'a', 0x1E}, true, std::nullopt},
       }) {
    EXPECT_EQ(key_command(c.key, c.enhanced), c.command)
        << int{c.key.character} << "/" << int{c.key.scan} << " enhanced " << c.enhanced;
  }
}

}  // namespace
}  // namespace routecut

// The console host on a real console: run in a terminal under Wine, or in a
// console window; without a console there is nothing to test.
#include "platform/windows/windows_console.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <optional>
#include <string>

#include "platform/windows/windows_console_display.h"
#include "platform/windows/windows_console_keyboard.h"
#include "platform/windows/windows_control_handler.h"
#include "platform/windows/windows_text.h"

namespace routecut {
namespace {

// The console's code page is set to another than the PC's before the
// console host takes it; the test's own comes back at the end.
UINT switch_code_page(UINT code_page) {
  // Handing back the page it replaces lets one field initializer both save the old code page and
  // switch to the new one.
  const UINT previous = GetConsoleOutputCP();
  SetConsoleOutputCP(code_page);
  return previous;
}

constexpr UINT kOtherCodePage = 850;

// SetUp starts the display and notes where the window lies in the screen buffer. The tests then
// draw through display_ and read the cells back with shown(), straight from the console, so what
// is compared is what the console holds and not what the display believes it drew.
class WindowsConsoleTest : public ::testing::Test {
 protected:
  void TearDown() override { SetConsoleOutputCP(code_page_before_); }
  void SetUp() override {
    // GTEST_SKIP returns from SetUp and keeps the test body from running; TearDown still runs and
    // puts the code page back.
    if (!console_.has_input() || !console_.has_output()) GTEST_SKIP() << "no console";
    start_ = display_.start_output();
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ASSERT_NE(GetConsoleScreenBufferInfo(console_.output(), &info), 0);
    // The window may lie anywhere in a larger screen buffer, and the console calls take buffer
    // coordinates, so its top left corner is added to each position.
    top_ = info.srWindow.Top;
    left_ = info.srWindow.Left;
  }

  // The glyphs at a row and column of the window, and whether all are light grey on black.
  std::wstring shown(int row, int column, int count) {
    std::wstring text(static_cast<std::size_t>(count), L'\0');
    DWORD done = 0;
    // Rows and columns count from 1, buffer cells from 0: with top_ at 100 and left_ at 0, row 2
    // and column 3 are the cell X 2, Y 101.
    const COORD at{static_cast<SHORT>(left_ + column - 1), static_cast<SHORT>(top_ + row - 1)};
    ReadConsoleOutputCharacterW(console_.output(), text.data(), static_cast<DWORD>(count), at,
                                &done);
    std::basic_string<WORD> attributes(static_cast<std::size_t>(count), 0);
    ReadConsoleOutputAttribute(console_.output(), attributes.data(), static_cast<DWORD>(count), at,
                               &done);
    for (WORD attribute : attributes) {
      // A wrong colour comes back as text, so the comparison in the test fails and prints the
      // attribute it found.
      if (attribute != 7) return L"(attribute " + std::to_wstring(attribute) + L")";
    }
    return text;
  }
  static void put_on(WindowsConsoleDisplay& display, int row, std::string_view text) {
    display.put_characters(row, 1,
                           {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  }
  void put(int row, std::string_view text) { put_on(display_, row, text); }

  // Members are initialized in the order they are declared, so this must stay above console_: the
  // switch has to come before the console is constructed. display_ in turn needs console_ above
  // it.
  UINT code_page_before_ = switch_code_page(kOtherCodePage);
  WindowsConsole console_;
  WindowsConsoleDisplay display_{console_};
  ScreenStart start_;
  int top_ = 0;
  int left_ = 0;
};

TEST_F(WindowsConsoleTest, TheWindowShowsThePcGlyphs) {
  ASSERT_GE(start_.rows, 5);
  ASSERT_GE(start_.columns, 20);
  // The literal is split after \x01 because a hex escape takes in all hex digits that follow, and
  // A and B are such digits. The length of 5 is given because the last byte is a zero, at which a
  // C string would end.
  display_.put_characters(
      2, 3,
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("\x01"
                                                                          "AB\xB3\x00"),
                                    5));
  display_.flush();
  // Byte 01 shows as the smiling face U+263A, B3 as the vertical line U+2502 and the zero byte as
  // a blank.
  EXPECT_EQ(shown(2, 3, 5),
            L"\x263A"
            L"AB\x2502 ");
}

TEST_F(WindowsConsoleTest, RowsScrollAndClearWithinTheWindow) {
  ASSERT_GE(start_.rows, 6);
  // Each text fills all five cells that shown() reads, so nothing left on the screen from before
  // can get into the comparison.
  put(2, "two  ");
  put(3, "three");
  put(4, "four ");
  put(5, "five ");
  // Both ends of the range belong to it: rows 3 and 4 move to 2 and 3, row 4 goes blank, and row 5
  // just below must stay as it is.
  display_.scroll_up(2, 4);
  display_.flush();
  EXPECT_EQ(shown(2, 1, 5), L"three");
  EXPECT_EQ(shown(3, 1, 5), L"four ");
  EXPECT_EQ(shown(4, 1, 5), L"     ");
  EXPECT_EQ(shown(5, 1, 5), L"five ");
  display_.clear_rows(2, 3);
  display_.flush();
  EXPECT_EQ(shown(2, 1, 5), L"     ");
  EXPECT_EQ(shown(3, 1, 5), L"     ");
  EXPECT_EQ(shown(5, 1, 5), L"five ");
  // A window of one row scrolls by going blank.
  display_.scroll_up(5, 5);
  display_.flush();
  EXPECT_EQ(shown(5, 1, 5), L"     ");
}

// What the window showed before the display started moves with a scroll, in
// its own colours, and many scrolls between two draws end as the same rows.
TEST_F(WindowsConsoleTest, RowsTheProgramLeftAloneScrollWithTheirOwnText) {
  ASSERT_GE(start_.rows, 6);
  constexpr WORD kGreenOnBlack = FOREGROUND_GREEN;
  // These rows are written with console calls, past any display, in a colour that the display's
  // own text does not have.
  for (int row = 2; row <= 5; ++row) {
    const std::wstring text = L"row " + std::to_wstring(row);
    DWORD done = 0;
    const COORD at{static_cast<SHORT>(left_), static_cast<SHORT>(top_ + row - 1)};
    WriteConsoleOutputCharacterW(console_.output(), text.c_str(), static_cast<DWORD>(text.size()),
                                 at, &done);
    FillConsoleOutputAttribute(console_.output(), kGreenOnBlack, static_cast<DWORD>(text.size()),
                               at, &done);
  }
  // The fixture's display started in SetUp, before these rows were written; a new one starts with
  // them already on the screen.
  WindowsConsoleDisplay display(console_);
  (void)display.start_output();
  // Rows 2 to 5 hold "row 2" to "row 5". The first scroll and put make them row 3, row 4, row 5,
  // new 1; the second make them row 4, row 5, new 1, new 2. Only then does one flush draw.
  display.scroll_up(2, 5);
  put_on(display, 5, "new 1");
  display.scroll_up(2, 5);
  put_on(display, 5, "new 2");
  display.flush();
  WORD attribute = 0;
  DWORD done = 0;
  // Row 2 is read directly, at top_ + 1, because shown() accepts only attribute 7 and this text
  // must still be green.
  ReadConsoleOutputAttribute(console_.output(), &attribute, 1,
                             {static_cast<SHORT>(left_), static_cast<SHORT>(top_ + 1)}, &done);
  EXPECT_EQ(attribute, kGreenOnBlack);
  std::wstring text(5, L'\0');
  ReadConsoleOutputCharacterW(console_.output(), text.data(), 5,
                              {static_cast<SHORT>(left_), static_cast<SHORT>(top_ + 1)}, &done);
  EXPECT_EQ(text, L"row 4");
  EXPECT_EQ(shown(4, 1, 5), L"new 1");
  EXPECT_EQ(shown(5, 1, 5), L"new 2");
}

TEST_F(WindowsConsoleTest, TheCursorGoesWhereAskedAtFlushAndItsShapeComesBack) {
  CONSOLE_CURSOR_INFO original{};
  ASSERT_NE(GetConsoleCursorInfo(console_.output(), &original), 0);
  display_.set_cursor({4, 10});
  display_.set_cursor_shape(CursorShape::insert);
  display_.flush();
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ASSERT_NE(GetConsoleScreenBufferInfo(console_.output(), &info), 0);
  // Row 4 and column 10 count from 1, so the cursor is 3 rows below and 9 columns right of the
  // window's corner.
  EXPECT_EQ(info.dwCursorPosition.X, left_ + 9);
  EXPECT_EQ(info.dwCursorPosition.Y, top_ + 3);
  CONSOLE_CURSOR_INFO cursor{};
  GetConsoleCursorInfo(console_.output(), &cursor);
  // dwSize is the percentage of the cell the cursor fills: the insert shape is a full block.
  EXPECT_EQ(cursor.dwSize, 100U);
  EXPECT_TRUE(cursor.bVisible);
  display_.set_cursor_shape(CursorShape::hidden);
  display_.flush();
  GetConsoleCursorInfo(console_.output(), &cursor);
  EXPECT_FALSE(cursor.bVisible);
  console_.restore();
  GetConsoleCursorInfo(console_.output(), &cursor);
  EXPECT_EQ(cursor.dwSize, original.dwSize);
  EXPECT_EQ(cursor.bVisible, original.bVisible);
}

// Counts the Ctrl+Break key events the control handler hands it.
class BreakCount : public KeyInterception {
 public:
  bool on_key_event(const KeyEvent& event) override {
    if (event.scan_code == 0x46 && (event.shift & shift_state::kCtrl) != 0) ++breaks;
    return true;
  }
  // Atomic because the control handler counts on the console's event thread while the test polls
  // from its own.
  std::atomic<int> breaks{0};
};

// A Ctrl+C event, which Wine's console makes of the terminal's interrupt key,
// is the typed key while the line editor reads keys, and a Ctrl+Break at
// other times.
TEST_F(WindowsConsoleTest, ACtrlCEventIsTheTypedKeyWhileTheLineEditorReadsKeys) {
  BreakCount interception;
  WindowsConsoleKeyboard keyboard(console_, display_);
  keyboard.attach_interception(&interception);
  // No requests are needed: only the close, logoff and shutdown events use them, and the test
  // raises none of these.
  deliver_console_control(&interception, nullptr, &console_);
  keyboard.begin_line_input();
  ASSERT_NE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0), 0);
  std::optional<Key> key;
  // The event arrives on another thread at its own time, so the key is polled for; the limit on
  // tries turns a lost event into a failure instead of an endless wait.
  for (int tries = 0; tries < 300 && !key; ++tries) {
    keyboard.idle();
    key = keyboard.take_key();
  }
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->character, 0x03);
  EXPECT_EQ(key->scan, 0x2E);
  // The event must take one path only: handed over as a key, it may not count as a break too.
  EXPECT_EQ(interception.breaks.load(), 0);
  keyboard.end_line_input();
  ASSERT_NE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0), 0);
  for (int tries = 0; tries < 300 && interception.breaks.load() == 0; ++tries) keyboard.idle();
  EXPECT_EQ(interception.breaks.load(), 1);
  EXPECT_FALSE(keyboard.take_key().has_value());
  restore_console_control();
}

TEST_F(WindowsConsoleTest, ModesAndTheCodePageComeBack) {
  DWORD original = 0;
  ASSERT_NE(GetConsoleMode(console_.input(), &original), 0);
  EXPECT_EQ(GetConsoleOutputCP(), kPcCodePage);
  DWORD mode = 0;
  console_.set_mode(WindowsConsole::Mode::quiet);
  GetConsoleMode(console_.input(), &mode);
  // The mask leaves out the other input mode bits, which this test does not fix. Processed input
  // alone stays on in quiet mode, so Ctrl+C arrives as a control event.
  EXPECT_EQ(mode & (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT),
            static_cast<DWORD>(ENABLE_PROCESSED_INPUT));
  console_.set_mode(WindowsConsole::Mode::line_input);
  GetConsoleMode(console_.input(), &mode);
  EXPECT_EQ(mode & (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT), 0U);
  console_.restore();
  GetConsoleMode(console_.input(), &mode);
  EXPECT_EQ(mode, original);
  // The console gives back the page it found, 850, and not the one from before the fixture, which
  // is TearDown's to restore.
  EXPECT_EQ(GetConsoleOutputCP(), kOtherCodePage);
}

}  // namespace
}  // namespace routecut

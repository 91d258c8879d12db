/*
 * Checks what console output becomes on the screen, on the printer and in redirected standard
 * output, with simulated devices in place of real ones. A test builds a Console over a
 * RecordingDos, either with a display or with redirected output and none, writes text to it, and
 * reads the outcome back: rows, cursor, attributes, call counts or recorded bytes. The printer
 * echo is switched through the global keyboard control, which outlives the fixture and is
 * therefore reset around the tests.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors/break_check.h"
#include "errors/critical_errors.h"
#include "platform/simulated/simulated_display.h"
#include "platform/simulated/simulated_printer.h"
#include "testing/recording_dos.h"

namespace routecut {
namespace {

using Rows = std::vector<std::string>;

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keyboard_control().reset();
    // Installed before the test body runs, so a device failure is answered by
    // handle_critical_error until a test exchanges the handler for its own.
    dos_.exchange_critical_error_handler(
        [this](const CriticalError& failure) { handle_critical_error(dos_, failure); });
  }
  void TearDown() override { keyboard_control().reset(); }

  // The request alone is not enough: the echo is switched when act_on_requests runs, so the two
  // calls belong together in this order.
  static void switch_echo_on() {
    keyboard_control().request_echo();
    keyboard_control().act_on_requests();
  }

  RecordingDos dos_;
  SimulatedPrinter printer_;
};

TEST_F(ConsoleTest, TextOfExactlyTheWidthTakesOneRowAndOneMoreWraps) {
  SimulatedDisplay display(25, 80);
  Console console(dos_, &display, nullptr, false);
  console.show_line(std::string(80, 'a'));
  // 80 bytes fill row 1, and the line end then leads to row 2 without leaving an empty row
  // between.
  EXPECT_EQ(display.cursor(), (CursorPosition{2, 1}));
  console.show_line(std::string(81, 'b'));
  console.show_line("c");
  EXPECT_EQ(display.trimmed_row(1), std::string(80, 'a'));
  EXPECT_EQ(display.trimmed_row(2), std::string(80, 'b'));
  EXPECT_EQ(display.trimmed_row(3), "b");
  EXPECT_EQ(display.trimmed_row(4), "c");
  EXPECT_EQ(display.cursor(), (CursorPosition{5, 1}));
}

TEST_F(ConsoleTest, FullRowKeepsTheVisibleCursorOnTheLastColumn) {
  SimulatedDisplay display(25, 40);
  Console console(dos_, &display, nullptr, false);
  console.console_write(std::string(40, 'x'));
  // The wrap is put off: after 40 bytes on a 40-column row the cursor shows on column 40, and it
  // is the next byte that opens row 2.
  EXPECT_EQ(display.cursor(), (CursorPosition{1, 40}));
  console.console_write("y");
  EXPECT_EQ(display.trimmed_row(2), "y");
  EXPECT_EQ(display.cursor(), (CursorPosition{2, 2}));
}

TEST_F(ConsoleTest, RoomTestStartsARowOnlyForATextThatDoesNotFit) {
  struct Case {
    int used;
    std::size_t length;
    bool own_row;
  };
  // The text stays on the row while used plus length is at most the width: 70 + 10 = 80 fits, 70 +
  // 11 = 81 does not. With nothing used, even 200 bytes start where they are, since a new row
  // would give no more room.
  for (const Case& c : {Case{70, 10, false}, Case{70, 11, true}, Case{0, 200, false},
                        Case{79, 1, false}, Case{79, 2, true}}) {
    SimulatedDisplay display(25, 80);
    Console console(dos_, &display, nullptr, false);
    console.console_write(std::string(static_cast<std::size_t>(c.used), '-'));
    console.show_line(std::string(c.length, 't'));
    const int text_row = c.own_row ? 2 : 1;
    // A string index is one less than its column, so a text after 70 used columns begins at index
    // 70.
    EXPECT_EQ(display.row(text_row)[c.own_row ? 0 : static_cast<std::size_t>(c.used)], 't')
        << c.used << " used, length " << c.length;
  }
}

TEST_F(ConsoleTest, EmptyShowLineLeavesAnEmptyRow) {
  SimulatedDisplay display(25, 80);
  Console console(dos_, &display, nullptr, false);
  console.show_line("one");
  console.show_line("");
  console.show_line("three");
  EXPECT_EQ(display.trimmed_rows()[0], "one");
  EXPECT_EQ(display.trimmed_rows()[1], "");
  EXPECT_EQ(display.trimmed_rows()[2], "three");
}

// Tab columns are 1, 9, 17 and so on. On 40 columns a tab from 33 leads past the edge, so z wraps
// to column 1 of row 4 and the cursor stands at 2. After 40 dashes the tab counts from the start
// of row 4, so z lands in column 9 and the cursor at 10. Left and right cross row edges but stop
// at the window's first and last position.
TEST_F(ConsoleTest, ControlBytesMoveTheCursor) {
  struct Case {
    int width;
    CursorPosition start;
    std::string text;
    CursorPosition visible;
    const char* what;
  };
  // A screen of 10 rows: the window is rows 1 to 9.
  const Case cases[] = {
      {80, {3, 1}, "\t", {3, 9}, "tab from column 1"},
      {80, {3, 8}, "\t", {3, 9}, "tab from column 8"},
      {80, {3, 9}, "\t", {3, 17}, "tab from a tab column"},
      {40, {3, 33}, "\tz", {4, 2}, "tab to the end of a 40-column row"},
      {40, {3, 1}, std::string(40, '-') + "\tz", {4, 10}, "tab at column W + 1"},
      {80, {3, 5}, "\x1c", {3, 6}, "right"},
      {80, {3, 80}, "\x1c", {4, 1}, "right from the last column"},
      {80, {9, 80}, "\x1c", {9, 80}, "right on the window's last row"},
      {80, {3, 5}, "\x1d", {3, 4}, "left"},
      {80, {3, 1}, "\x1d", {2, 80}, "left from column 1"},
      {80, {1, 1}, "\x1d", {1, 1}, "left on the window's first row"},
      {80, {3, 5}, "\x1e", {2, 5}, "up"},
      {80, {1, 5}, "\x1e", {1, 5}, "up on the first row"},
      {80, {3, 5}, "\x1f", {4, 5}, "down"},
      {80, {9, 5}, "\x1f", {9, 5}, "down on the last row"},
      {80, {6, 7}, "\x0b", {1, 1}, "home"},
      {80, {6, 7}, "\n", {7, 1}, "line feed"},
      {80, {6, 7}, "\r", {7, 1}, "carriage return"},
      {80, {6, 7}, "\x07", {6, 7}, "bell"},
  };
  for (const Case& c : cases) {
    SimulatedDisplay display(10, c.width, c.start);
    Console console(dos_, &display, nullptr, false);
    console.console_write(c.text);
    EXPECT_EQ(display.cursor(), c.visible) << c.what;
  }
}

TEST_F(ConsoleTest, TabAndBellInsideAnItem) {
  SimulatedDisplay display(25, 80);
  Console console(dos_, &display, nullptr, false);
  // The literal is split because d is a hexadecimal digit and would otherwise become part of the
  // \x07 escape.
  console.show_line(
      "ab\tc\x07"
      "d");
  // The tab goes from column 3 to column 9, leaving six blanks. The bell takes no column, so d
  // follows c directly.
  EXPECT_EQ(display.trimmed_row(1), "ab      cd");
  EXPECT_EQ(dos_.direct_output, "\x07");
  EXPECT_EQ(display.cursor(), (CursorPosition{2, 1}));
}

TEST_F(ConsoleTest, GlyphBytesAreShownAsThemselves) {
  // The explicit length is needed because the first byte is zero, where a plain literal would end.
  const std::string glyphs("\x00\x01\x06\x08\x0e\x1b\x20\x7f\x80\xff", 10);
  SimulatedDisplay display(25, 80);
  Console console(dos_, &display, nullptr, false);
  console.console_write(glyphs);
  EXPECT_EQ(display.row(1).substr(0, glyphs.size()), glyphs);
  EXPECT_EQ(display.cursor(), (CursorPosition{1, static_cast<int>(glyphs.size()) + 1}));
  EXPECT_EQ(dos_.direct_output, "");
}

TEST_F(ConsoleTest, ClearBlanksTheWindowButNotTheLastRow) {
  SimulatedDisplay display(5, 20, {2, 4});
  display.draw(1, "old one");
  display.draw(5, "status");
  Console console(dos_, &display, nullptr, false);
  // The form feed also homes the cursor, so Z lands in row 1, column 1. Row 5 lies outside the
  // window of rows 1 to 4 and keeps its text.
  console.console_write("new\x0cZ");
  EXPECT_EQ(display.trimmed_rows(), (Rows{"Z", "", "", "", "status"}));
}

TEST_F(ConsoleTest, WindowScrollsAtItsLastRowAndTheLastScreenRowStays) {
  SimulatedDisplay display(5, 20, {3, 1});
  display.draw(1, "top");
  display.draw(5, "status", 0x70);
  Console console(dos_, &display, nullptr, false);
  // "a" goes on row 3 and "b" on row 4, the window's last; the line ends after "b" and "c" scroll
  // once each, which moves "a" up to row 1 and leaves row 4 blank.
  for (const char* item : {"a", "b", "c"}) console.show_line(item);
  EXPECT_EQ(display.trimmed_rows(), (Rows{"a", "b", "c", "", "status"}));
  EXPECT_EQ(display.cursor(), (CursorPosition{4, 1}));
  EXPECT_EQ(display.attribute(5, 1), 0x70);
  EXPECT_EQ(display.attribute(4, 1), SimulatedDisplay::kNormal);
}

TEST_F(ConsoleTest, CursorLeftOnTheLastRowGoesUpAndTheWindowScrollsBeforeTheFirstCharacter) {
  SimulatedDisplay display(5, 20, {5, 1});
  for (int row = 1; row <= 5; ++row) display.draw(row, "r" + std::to_string(row), 0x1F);
  Console console(dos_, &display, nullptr, false);
  // An empty write already moves the cursor from row 5 into the window, but scrolling waits until
  // there is a character to show.
  console.console_write("");
  EXPECT_EQ(display.cursor(), (CursorPosition{4, 1}));
  EXPECT_EQ(display.scrolls(), 0);
  // One scroll makes room for x on row 4 and its line end causes the second, so r1 and r2 are lost
  // and x ends on row 3.
  console.show_line("x");
  EXPECT_EQ(display.trimmed_rows(), (Rows{"r3", "r4", "x", "", "r5"}));
  EXPECT_EQ(display.scrolls(), 2);
  EXPECT_EQ(display.attribute(3, 1), SimulatedDisplay::kNormal);
}

TEST_F(ConsoleTest, TextThatFitsOnTheRowGoesToTheDisplayInOneCall) {
  SimulatedDisplay display(25, 80);
  Console console(dos_, &display, nullptr, false);
  console.console_write(std::string(200, 'w'));
  // 200 bytes on 80 columns are pieces of 80, 80 and 40, with one call for each.
  EXPECT_EQ(display.puts(), 3);
}

TEST_F(ConsoleTest, PrinterEchoGetsEveryShownByteInConsoleModeOnly) {
  SimulatedDisplay display(25, 80);
  Console console(dos_, &display, &printer_, false);
  console.show_line("off");
  switch_echo_on();
  console.show_line("a\tb");
  // The printer gets the tab as a byte, while the screen shows seven blanks for it. "off" is
  // missing because it was shown before the echo was switched on.
  EXPECT_EQ(printer_.printed(), "a\tb\r\n");
  EXPECT_EQ(display.trimmed_row(2), "a       b");

  RecordingDos redirected_dos;
  Console redirected(redirected_dos, nullptr, &printer_, true);
  redirected.show_line("elsewhere");
  // The echo is still on here, yet the redirected console adds nothing to what was printed.
  EXPECT_EQ(printer_.printed(), "a\tb\r\n");
}

TEST_F(ConsoleTest, PrinterThatIsNotReadyRaisesDeviceTimeoutBeforeAnythingIsShown) {
  SimulatedDisplay display(25, 80);
  printer_.fail_with(critical_error::kNotReady);
  // A printer that is not ready and no printer at all must end in the same error. The casts give
  // both list entries one type.
  for (Printer* printer : {static_cast<Printer*>(&printer_), static_cast<Printer*>(nullptr)}) {
    Console console(dos_, &display, printer, false);
    switch_echo_on();
    try {
      console.console_write("text");
      ADD_FAILURE() << "no error";
    } catch (const RunTimeError& failure) {
      EXPECT_EQ(failure.number(), error::kDeviceTimeout);
    }
    // The printer is tried first, so a failing echo leaves no half-shown text on the screen.
    EXPECT_EQ(display.trimmed_row(1), "");
    // Each pass has to start with the echo off, before switch_echo_on is called again.
    keyboard_control().reset();
  }
}

TEST_F(ConsoleTest, PrinterFailuresGoThroughTheInstalledHandler) {
  SimulatedDisplay display(25, 80);
  Console console(dos_, &display, &printer_, false);
  std::vector<int> codes;
  dos_.exchange_critical_error_handler([&](const CriticalError& failure) {
    codes.push_back(failure.code);
    EXPECT_TRUE(failure.character_device);
    EXPECT_FALSE(failure.on_disk_drive);
    // The exception leaves the handler and passes through console_new_line to the test.
    raise_error(critical_error_number(dos_, failure));
  });
  switch_echo_on();
  printer_.fail_with(critical_error::kOutOfPaper);
  EXPECT_THROW(console.console_new_line(), RunTimeError);
  // A single entry shows that the failed write was not tried again.
  EXPECT_EQ(codes, (std::vector<int>{critical_error::kOutOfPaper}));
}

TEST_F(ConsoleTest, KeyLineSwitchDrawsAndClearsTheLastRow) {
  SimulatedDisplay display(25, 80, {3, 4});
  Console console(dos_, &display, nullptr, false);
  console.screen()->switch_key_line();
  // The ten labels stand 8 columns apart, at columns 1, 9 and so on up to 73, where the tenth is
  // shown as 0.
  EXPECT_EQ(display.trimmed_row(25),
            "1       2       3       4       5       6       7       8       9       0");
  EXPECT_EQ(display.cursor(), (CursorPosition{3, 4}));
  console.screen()->switch_key_line();
  EXPECT_EQ(display.trimmed_row(25), "");
}

TEST_F(ConsoleTest, RedirectedOutputEndsLinesWithCrLfAndNeverWraps) {
  Console console(dos_, nullptr, nullptr, true);
  console.console_write("a\rb\nc\t\x07");
  console.show_line(std::string(100, 'x'));
  // CR and LF each become a CR LF pair, while tab and bell pass unchanged. The line end before the
  // x's comes from the room test, as 8 used columns and 100 more exceed 80; the x's themselves
  // stay in one piece.
  EXPECT_EQ(dos_.standard_output, "a\r\nb\r\nc\t\x07\r\n" + std::string(100, 'x') + "\r\n");
}

TEST_F(ConsoleTest, RedirectedColumnDrivesTheRoomTest) {
  struct Case {
    std::string before;
    std::size_t length;
    bool line_end_first;
  };
  // The column is tracked without a screen: a tab counts as 8, so 72 more fit and 73 do not. CR
  // and form feed set it back to the start, so a full 80 fit after them.
  for (const Case& c : {Case{std::string(70, '-'), 10, false}, Case{std::string(70, '-'), 11, true},
                        Case{"\t", 72, false}, Case{"\t", 73, true}, Case{"ab\r", 80, false},
                        Case{"ab\f", 80, false}}) {
    RecordingDos dos;
    Console console(dos, nullptr, nullptr, true);
    console.console_write(c.before);
    // Dropping the earlier output lets the check below see only what show_line wrote first.
    dos.standard_output.clear();
    console.show_line(std::string(c.length, 't'));
    EXPECT_EQ(dos.standard_output.starts_with("\r\n"), c.line_end_first)
        << c.before.size() << " before, length " << c.length;
  }
}

TEST_F(ConsoleTest, FailedRedirectedWritesAreIgnored) {
  dos_.fail_writes = true;
  Console console(dos_, nullptr, nullptr, true);
  EXPECT_NO_THROW(console.show_line("lost"));
}

}  // namespace
}  // namespace routecut

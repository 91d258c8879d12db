/*
 * Runs the line editor against simulated devices, from scripted keys or redirected bytes to the
 * finished reply. A test queues its input first, then ask builds the console and the editor, shows
 * a prompt and edits until Enter or a break; afterwards the reply, the screen, the bells and the
 * written output are compared. Calls to later() split the keys into batches, so that the editor
 * has to wait between them. The global keyboard control is reset around the tests because breaks
 * and echo requests are left in it.
 */
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "errors/break_check.h"
#include "errors/run_time_error.h"
#include "errors/stops.h"
#include "platform/simulated/simulated_display.h"
#include "platform/simulated/simulated_keyboard.h"
#include "platform/simulated/simulated_printer.h"
#include "testing/recording_dos.h"

namespace routecut {
namespace {

constexpr std::string_view kPrompt = "The bgp table file specification = ";

class LineEditorTest : public ::testing::Test {
 protected:
  void SetUp() override { keyboard_control().reset(); }
  void TearDown() override { keyboard_control().reset(); }

  // Shows "? " and edits a reply from the keyboard on a console of the
  // given size.
  std::string ask(bool output_redirected = false) {
    // The console is built before the editor, which keeps a reference to it. A test that needs
    // another screen size replaces display_ before this call.
    console_.emplace(dos_, &*display_, &printer_, output_redirected);
    editor_.emplace(dos_, *console_, &keyboard_, false);
    console_->console_write("? ");
    return editor_->edit();
  }

  [[nodiscard]] int bells() const {
    return static_cast<int>(
        std::count(dos_.direct_output.begin(), dos_.direct_output.end(), '\x07'));
  }

  // The order of the members matters: they are destroyed from the last to the first, so the editor
  // and the console go before the devices they refer to.
  RecordingDos dos_;
  std::optional<SimulatedDisplay> display_{std::in_place, 25, 80};
  SimulatedKeyboard keyboard_;
  SimulatedPrinter printer_;
  std::optional<Console> console_;
  std::optional<LineEditor> editor_;
};

TEST_F(LineEditorTest, ReplyIsShownAfterThePrompt) {
  keyboard_.type("ROUTES.TXT\r");
  console_.emplace(dos_, &*display_, &printer_, false);
  editor_.emplace(dos_, *console_, &keyboard_, false);
  console_->console_write(kPrompt);
  console_->console_write("? ");
  // The prompt has 35 characters and "? " adds two, so the reply starts in column 38; its ten
  // characters then move the cursor to 48.
  EXPECT_EQ(display_->cursor(), (CursorPosition{1, 38}));
  EXPECT_EQ(editor_->edit(), "ROUTES.TXT");
  EXPECT_EQ(display_->trimmed_row(1), std::string(kPrompt) + "? ROUTES.TXT");
  EXPECT_EQ(display_->cursor(), (CursorPosition{1, 48}));
  EXPECT_EQ(bells(), 0);
  EXPECT_EQ(dos_.standard_output, "");
  EXPECT_EQ(printer_.printed(), "");
}

TEST_F(LineEditorTest, TypeAheadGoesInAsOneBatch) {
  // Ten keys already waiting together would pass the limit: all are dropped.
  keyboard_.type(std::string(250, 'a'));
  keyboard_.later();
  keyboard_.type("0123456789");
  keyboard_.later();
  keyboard_.press(keys::kEnter);
  EXPECT_EQ(ask(), std::string(250, 'a'));
  // The batch is refused as a whole, so ten lost keys sound one bell.
  EXPECT_EQ(bells(), 1);
}

TEST_F(LineEditorTest, KeysTypedOneByOneGoInUpToTheLimit) {
  keyboard_.type(std::string(250, 'a'));
  for (char c : std::string_view("0123456789")) {
    keyboard_.later();
    keyboard_.type(std::string(1, c));
  }
  keyboard_.later();
  keyboard_.press(keys::kEnter);
  // The limit is 255: five of the ten single keys still fit after the 250, and the other five
  // sound a bell each.
  EXPECT_EQ(ask(), std::string(250, 'a') + "01234");
  EXPECT_EQ(bells(), 5);
}

TEST_F(LineEditorTest, ReplyWrapsOverRowsAndIsBlankedWhereItShrank) {
  display_.emplace(25, 20);
  // After "? " 18 of the x's fit on row 1 and 12 go to row 2. Deleting from the second position
  // loses 29 characters, and the blanks written over them must reach row 2 as well.
  keyboard_.type(std::string(30, 'x'));
  keyboard_.later();
  keyboard_.press(keys::kHome);
  keyboard_.press(keys::kRight);
  keyboard_.press({0x05, 0x12});  // Ctrl-E: delete to end
  keyboard_.later();
  keyboard_.type("yz\r");
  EXPECT_EQ(ask(), "xyz");
  EXPECT_EQ(display_->trimmed_row(1), "? xyz");
  EXPECT_EQ(display_->trimmed_row(2), "");
  EXPECT_EQ(display_->cursor(), (CursorPosition{1, 6}));
}

TEST_F(LineEditorTest, CursorNeverRestsBeyondTheRightEdge) {
  display_.emplace(25, 20);
  std::vector<CursorPosition> waiting;
  // The editor idles only while no key is waiting, so this records where the cursor rests at each
  // of the three pauses.
  keyboard_.on_idle = [&] { waiting.push_back(display_->cursor()); };
  keyboard_.type(std::string(18, 'r'));
  keyboard_.later();
  keyboard_.press(keys::kLeft);
  keyboard_.later();
  keyboard_.press(keys::kRight);
  keyboard_.later();
  keyboard_.press(keys::kEnter);
  EXPECT_EQ(ask(), std::string(18, 'r'));
  // Full row: the next row's start; back from column 1: the last column above.
  EXPECT_EQ(waiting, (std::vector<CursorPosition>{{2, 1}, {1, 20}, {2, 1}}));
}

TEST_F(LineEditorTest, ReplyScrollsTheWindowAtItsLastRowAndLeavesTheLastRowAlone) {
  display_.emplace(5, 10, CursorPosition{4, 1});
  display_->draw(1, "above");
  display_->draw(5, "status");
  keyboard_.type("abcdefgh");
  // The first batch fills row 4, the window's last, and the pause makes the cursor move on. That
  // scrolls the window, so "ij" continues on row 4 below the first part.
  keyboard_.later();
  keyboard_.type("ij\r");
  EXPECT_EQ(ask(), "abcdefghij");
  EXPECT_EQ(display_->trimmed_rows(),
            (std::vector<std::string>{"", "", "? abcdefgh", "ij", "status"}));
  EXPECT_EQ(display_->cursor(), (CursorPosition{4, 3}));
}

TEST_F(LineEditorTest, FunctionKeysAreSilentAndUpAndDownSoundTheBell) {
  keyboard_.type("ab");
  // Home has to come before Insert, because a cursor movement switches insert mode off.
  keyboard_.press(keys::kHome);
  keyboard_.press(keys::kInsert);
  for (int f = 1; f <= 12; ++f) keyboard_.press(keys::function_key(f));
  keyboard_.type("c");
  keyboard_.press(keys::kUp);
  keyboard_.press(keys::kDown);
  keyboard_.press(keys::kCtrlHome);
  keyboard_.press(keys::kCtrlPageDown);
  keyboard_.type("d\r");
  EXPECT_EQ(ask(), "cdab") << "insert mode survives the function keys";
  // One bell each for Up, Down, Ctrl-Home and Ctrl-PageDown.
  EXPECT_EQ(bells(), 4);
}

TEST_F(LineEditorTest, ControlBytesThatAreOrdinaryStayInTheReply) {
  keyboard_.type("a\x1a\x01\x7f\r");
  EXPECT_EQ(ask(), "a\x1a\x01\x7f");
  EXPECT_EQ(display_->row(1).substr(0, 6), "? a\x1a\x01\x7f");
}

TEST_F(LineEditorTest, TabCountsFromTheStartOfTheReply) {
  keyboard_.type("ab\tc\r");
  // Six blanks fill the reply to position 8. Counted from the screen's edge, where the reply
  // starts in column 3, it would have been four.
  EXPECT_EQ(ask(), "ab      c");
}

TEST_F(LineEditorTest, BreakShowsTheReplyToItsEndAndStops) {
  // The break arrives once as the byte 0x03 and once as Ctrl-Break, which take different ways
  // through key_command.
  for (Key brk : {Key{0x03, 0x2E}, keys::kCtrlBreak}) {
    display_.emplace(25, 80);
    keyboard_.type("abc");
    keyboard_.press(keys::kHome);
    keyboard_.press(brk);
    EXPECT_THROW(ask(), BreakStop);
    // Home had put the cursor on column 3; the break moves it past "abc" to column 6 before the
    // program stops.
    EXPECT_EQ(display_->cursor(), (CursorPosition{1, 6}));
    // Line input is ended by a destructor, so it is ended even when an exception leaves edit.
    EXPECT_FALSE(keyboard_.in_line_input());
  }
}

TEST_F(LineEditorTest, BreakRequestMadeWhileWaitingStops) {
  keyboard_.type("ab");
  keyboard_.later();
  keyboard_.type("never\r");
  // The request is made inside the waiting loop, which checks for a break after each idle call.
  // "ab" was shown before the wait began, and the keys after it are not taken.
  keyboard_.on_idle = [] { keyboard_control().request_break(); };
  EXPECT_THROW(ask(), BreakStop);
  EXPECT_EQ(display_->trimmed_row(1), "? ab");
}

TEST_F(LineEditorTest, CursorShapeFollowsTheModeWhileWaiting) {
  std::vector<CursorShape> shapes;
  keyboard_.on_idle = [&] {
    shapes.push_back(display_->cursor_shape());
    EXPECT_TRUE(keyboard_.in_line_input());
  };
  keyboard_.later();
  keyboard_.press(keys::kInsert);
  keyboard_.later();
  keyboard_.type("a");
  keyboard_.later();
  keyboard_.press(keys::kLeft);
  keyboard_.later();
  keyboard_.press(keys::kEnter);
  ask();
  // Typing "a" keeps insert mode, while Left ends it, so the fourth wait shows the overwrite shape
  // again.
  EXPECT_EQ(shapes, (std::vector<CursorShape>{CursorShape::overwrite, CursorShape::insert,
                                              CursorShape::insert, CursorShape::overwrite}));
  EXPECT_EQ(display_->cursor_shape(), CursorShape::overwrite);
  EXPECT_FALSE(keyboard_.in_line_input());
}

TEST_F(LineEditorTest, KeyLineSwitchShowsTheLabelsOnTheLastRow) {
  keyboard_.press({0x14, 0x14});  // Ctrl-T
  keyboard_.type("x\r");
  EXPECT_EQ(ask(), "x");
  EXPECT_EQ(display_->trimmed_row(25).substr(0, 9), "1       2");
}

TEST_F(LineEditorTest, EnterWithPrinterEchoPrintsFromTheCursorThenTheWholeReply) {
  // The echo is on before the prompt is written, which is why the printed text begins with "? ".
  keyboard_control().request_echo();
  keyboard_control().act_on_requests();
  keyboard_.type("abc");
  keyboard_.press(keys::kLeft);
  keyboard_.press(keys::kLeft);
  keyboard_.press(keys::kEnter);
  EXPECT_EQ(ask(), "abc");
  // Two steps left put the cursor on b, so "bc" is printed first and then the whole "abc".
  EXPECT_EQ(printer_.printed(), "? bcabc");
  EXPECT_EQ(display_->trimmed_row(1), "? abc");
  EXPECT_EQ(display_->cursor(), (CursorPosition{1, 6}));
}

TEST_F(LineEditorTest, EnterWithoutEchoLeavesTheScreenCursorOnTheReply) {
  keyboard_.type("abc");
  keyboard_.press(keys::kLeft);
  keyboard_.press(keys::kEnter);
  EXPECT_EQ(ask(), "abc");
  // Column 5 is the position of c: without echo or redirection the cursor is not moved to the end
  // of the reply.
  EXPECT_EQ(display_->cursor(), (CursorPosition{1, 5}));
}

TEST_F(LineEditorTest, WithOnlyOutputRedirectedTheReplyIsShownAndWritten) {
  keyboard_.type("abc");
  keyboard_.press(keys::kHome);
  keyboard_.press(keys::kEnter);
  EXPECT_EQ(ask(true), "abc");
  editor_->reply_new_line();
  // The cursor is at the start, so the part from the cursor is the whole reply and it is written
  // twice.
  EXPECT_EQ(dos_.standard_output, "? abcabc\r\n");
  // The prompt went to standard output only, so on the screen the reply begins in column 1.
  EXPECT_EQ(display_->trimmed_row(1), "abc");
  EXPECT_EQ(display_->cursor(), (CursorPosition{2, 1}));
}

// Passes true for redirected input, which makes the editor read standard input and leave the
// keyboard it is given unused.
class RedirectedInputTest : public LineEditorTest {
 protected:
  std::string ask_redirected(std::string_view input, bool output_redirected) {
    dos_.standard_input = input;
    // Reading starts again at the first byte, as one test may ask several times.
    dos_.input_read = 0;
    console_.emplace(dos_, &*display_, &printer_, output_redirected);
    editor_.emplace(dos_, *console_, &keyboard_, true);
    console_->console_write("? ");
    std::string reply = editor_->edit();
    editor_->reply_new_line();
    return reply;
  }
};

TEST_F(RedirectedInputTest, LineEndingInCrLfIsTheReplyAndTheLfIsASkip) {
  EXPECT_EQ(ask_redirected("ROUTES.TXT\r\nrest", false), "ROUTES.TXT");
  // Ten characters and the CR are read; the LF stays behind for the next reply, where it is
  // skipped.
  EXPECT_EQ(dos_.input_read, 11U);
  using namespace std::string_view_literals;
  // The sv suffix keeps the zero byte inside the text, and the split keeps c out of the \x00
  // escape.
  EXPECT_EQ(ask_redirected("\na\nb\x00"
                           "c\r"sv,
                           false),
            "abc");
  // The bell comes from the zero byte; the skipped LFs are silent.
  EXPECT_EQ(bells(), 1);
}

TEST_F(RedirectedInputTest, EditingIsShownWhenOutputIsTheConsole) {
  // 0x15 deletes the 20 q's, and the screen must lose them too before "ok" is shown.
  EXPECT_EQ(ask_redirected(std::string(20, 'q') + "\x15ok\r", false), "ok");
  EXPECT_EQ(display_->trimmed_row(1), "? ok");
  EXPECT_EQ(display_->cursor(), (CursorPosition{2, 1}));
  EXPECT_EQ(dos_.standard_output, "");
}

TEST_F(RedirectedInputTest, NothingIsShownWhenBothAreRedirected) {
  EXPECT_EQ(ask_redirected("abc\x0b\r", true), "abc");
  // 0x0b is Home, so the whole reply is written twice here as well.
  EXPECT_EQ(dos_.standard_output, "? abcabc\r\n");
  EXPECT_EQ(display_->starts(), 0);
}

TEST_F(RedirectedInputTest, InputThatEndsBeforeACarriageReturnIsPastEndOfFile) {
  // An LF does not end a reply, so "abc\n" runs out of input just as "abc" does.
  for (std::string_view input : {"", "abc", "abc\n"}) {
    try {
      ask_redirected(input, true);
      ADD_FAILURE() << "no error for \"" << input << "\"";
    } catch (const RunTimeError& failure) {
      EXPECT_EQ(failure.number(), error::kInputPastEndOfFile);
    }
  }
}

}  // namespace
}  // namespace routecut

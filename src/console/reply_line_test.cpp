/*
 * Drives ReplyLine through its public methods, without a screen. The helpers type and line_with
 * bring a line to a known text and cursor; a test then applies commands and compares text, cursor,
 * mode, bells or the reported change. Many tests run a table of cases, with a new line for each
 * case so that no state carries over.
 */
#include "console/reply_line.h"

#include <gtest/gtest.h>

#include <string>

namespace routecut {
namespace {

using Command = EditCommand;

// Types the bytes as one batch.
void type(ReplyLine& line, std::string_view bytes) {
  for (char byte : bytes) line.add_pending(static_cast<std::uint8_t>(byte));
  // Without this the last bytes would still be pending and text() would not show them.
  line.put_pending();
}

// Gives a line in overwrite mode with the cursor at the given position and no change outstanding,
// so a test sees just the changes it makes. The cursor must not lie beyond the text, because right
// at the end of the line would add blanks to it.
ReplyLine line_with(std::string_view text, std::size_t cursor) {
  ReplyLine line;
  type(line, text);
  line.apply(Command::home);
  for (std::size_t i = 0; i < cursor; ++i) line.apply(Command::right);
  (void)line.take_change();
  return line;
}

TEST(ReplyLineTest, TabPutsBlanksToTheNextMultipleOfEight) {
  struct Case {
    std::size_t cursor;
    std::size_t blanks;
  };
  // The blanks are 8 - cursor % 8: a cursor already on a multiple of eight gets a whole eight, and
  // 7 gets one.
  for (const Case& c : {Case{3, 5}, Case{8, 8}, Case{0, 8}, Case{7, 1}}) {
    ReplyLine line = line_with("", 0);
    type(line, std::string(c.cursor, 'x'));
    // The cursor is at the end of the line, where both modes give the same text; insert mode is on
    // so that the last check can show tab keeps it.
    line.apply(Command::insert_switch);
    line.apply(Command::tab);
    EXPECT_EQ(line.text(), std::string(c.cursor, 'x') + std::string(c.blanks, ' '));
    EXPECT_EQ(line.cursor(), c.cursor + c.blanks);
    EXPECT_TRUE(line.insert_mode()) << "tab leaves insert mode as it is";
  }
}

// From cursor 3 five blanks go in over "defgh", and the length stays 10.
TEST(ReplyLineTest, TabOverwritesInOverwriteMode) {
  ReplyLine line = line_with("abcdefghij", 3);
  line.apply(Command::tab);
  EXPECT_EQ(line.text(), "abc     ij");
  EXPECT_EQ(line.cursor(), 8U);
}

TEST(ReplyLineTest, DeleteLeft) {
  struct Case {
    std::string text;
    std::size_t cursor;
    std::string after;
    std::size_t cursor_after;
  };
  // At cursor 0 there is nothing to the left, so the first byte of the line goes instead; an empty
  // line stays as it is.
  for (const Case& c : {Case{"abc", 0, "bc", 0}, Case{"abc", 2, "ac", 1}, Case{"abc", 3, "ab", 2},
                        Case{"", 0, "", 0}}) {
    ReplyLine line = line_with(c.text, c.cursor);
    line.apply(Command::delete_left);
    EXPECT_EQ(line.text(), c.after) << c.text << " at " << c.cursor;
    EXPECT_EQ(line.cursor(), c.cursor_after);
  }
}

TEST(ReplyLineTest, RightAtTheEndTakesABlankAsTyped) {
  ReplyLine line = line_with("ab", 1);
  // The first right moves from 1 to 2, the end of the line; the second finds no byte to pass and
  // puts in a blank.
  line.apply(Command::right);
  EXPECT_EQ(line.text(), "ab");
  line.apply(Command::right);
  EXPECT_EQ(line.text(), "ab ");
  EXPECT_EQ(line.cursor(), 3U);
}

TEST(ReplyLineTest, TypingInInsertModeThenLeftOverwritesAgain) {
  ReplyLine line = line_with("abcd", 1);
  line.apply(Command::insert_switch);
  type(line, "XY");
  EXPECT_EQ(line.text(), "aXYbcd");
  // The cursor goes from 3, behind the Y, to 2, and insert mode ends. The Z therefore replaces the
  // Y instead of pushing it along.
  line.apply(Command::left);
  EXPECT_FALSE(line.insert_mode());
  type(line, "Z");
  EXPECT_EQ(line.text(), "aXZbcd");
}

TEST(ReplyLineTest, OverwriteGrowsTheLineByWhatPassesItsEnd) {
  ReplyLine line = line_with("abcd", 2);
  // The bytes take positions 2 to 5: W and X replace c and d, Y and Z lengthen the line from 4 to
  // 6.
  type(line, "WXYZ");
  EXPECT_EQ(line.text(), "abWXYZ");
  EXPECT_EQ(line.cursor(), 6U);
}

TEST(ReplyLineTest, ABatchThatWouldPassTheLimitIsDroppedWholeWithOneBell) {
  ReplyLine line;
  type(line, std::string(250, 'a'));
  EXPECT_EQ(line.take_bells(), 0);
  // Ten bytes fit in one batch, so 250 + 10 = 260 is refused once and rings once. None of the ten
  // goes in, though five would have fitted.
  type(line, "0123456789");
  EXPECT_EQ(line.text().size(), 250U);
  EXPECT_EQ(line.take_bells(), 1);
  // Reaching 255 exactly is allowed; the next byte is the first to be refused.
  type(line, "01234");
  EXPECT_EQ(line.text().size(), 255U);
  type(line, "5");
  EXPECT_EQ(line.text().size(), 255U);
  EXPECT_EQ(line.take_bells(), 1);
  // The blank that right would add makes 256 bytes, so it meets the same limit as typing.
  line.apply(Command::right);
  EXPECT_EQ(line.take_bells(), 1) << "right at the end of a full line";
  // Overwriting inside a full line leaves its length at max(255, 9) = 255, so it is accepted
  // without a bell.
  line.apply(Command::home);
  type(line, "overwrite");
  EXPECT_EQ(line.text().substr(0, 9), "overwrite");
  EXPECT_EQ(line.take_bells(), 0);
}

TEST(ReplyLineTest, SixteenPendingBytesGoInBeforeTheSeventeenth) {
  ReplyLine line;
  for (int i = 0; i < 16; ++i) line.add_pending('p');
  EXPECT_EQ(line.text(), "");
  // The seventeenth byte pushes the full batch into the line and then waits alone as the new
  // batch.
  line.add_pending('q');
  EXPECT_EQ(line.text(), std::string(16, 'p'));
  EXPECT_TRUE(line.has_pending());
  // skip does nothing to the line itself, but apply puts in the pending bytes before it looks at
  // the command.
  line.apply(Command::skip);
  EXPECT_EQ(line.text(), std::string(16, 'p') + "q");
}

TEST(ReplyLineTest, WordMoves) {
  struct Case {
    Command command;
    std::size_t from;
    std::size_t to;
  };
  // "ab, cd9 -e"
  //  0123456789
  for (const Case& c : {Case{Command::word_left, 10, 9}, Case{Command::word_left, 9, 4},
                        Case{Command::word_left, 5, 4}, Case{Command::word_left, 4, 0},
                        Case{Command::word_left, 0, 0}, Case{Command::word_right, 0, 4},
                        Case{Command::word_right, 2, 4}, Case{Command::word_right, 4, 9},
                        Case{Command::word_right, 9, 10}, Case{Command::word_right, 10, 10}}) {
    // From 9, word_left passes the "-" and the blank back to 7, then "cd9" back to 4. From 4,
    // word_right passes "cd9" to 7, then the blank and the "-" to 9.
    ReplyLine line = line_with("ab, cd9 -e", c.from);
    line.apply(c.command);
    EXPECT_EQ(line.cursor(), c.to) << static_cast<int>(c.command) << " from " << c.from;
  }
}

TEST(ReplyLineTest, Deletions) {
  struct Case {
    Command command;
    std::size_t cursor;
    std::string after;
    std::size_t cursor_after;
  };
  // Cursor 5 is the end of "abcde", where delete_to_end and delete_at_cursor find nothing to
  // remove.
  for (const Case& c :
       {Case{Command::delete_to_end, 2, "ab", 2}, Case{Command::delete_to_end, 5, "abcde", 5},
        Case{Command::delete_line, 3, "", 0}, Case{Command::delete_at_cursor, 1, "acde", 1},
        Case{Command::delete_at_cursor, 5, "abcde", 5}}) {
    ReplyLine line = line_with("abcde", c.cursor);
    line.apply(c.command);
    EXPECT_EQ(line.text(), c.after) << static_cast<int>(c.command);
    EXPECT_EQ(line.cursor(), c.cursor_after);
  }
}

TEST(ReplyLineTest, InsertModeRuleOfEachCommand) {
  for (Command command : {Command::left, Command::right, Command::word_left, Command::word_right,
                          Command::home, Command::end, Command::delete_to_end, Command::delete_line,
                          Command::enter, Command::skip, Command::break_editing}) {
    // A new line for each command, since insert_switch toggles: on a line still in insert mode it
    // would switch the mode off.
    ReplyLine line = line_with("abc", 1);
    line.apply(Command::insert_switch);
    line.apply(command);
    EXPECT_FALSE(line.insert_mode()) << static_cast<int>(command);
  }
  for (Command command : {Command::delete_left, Command::delete_at_cursor, Command::tab,
                          Command::key_line_switch, Command::bell, Command::no_effect}) {
    ReplyLine line = line_with("abc", 1);
    line.apply(Command::insert_switch);
    line.apply(command);
    EXPECT_TRUE(line.insert_mode()) << static_cast<int>(command);
  }
}

TEST(ReplyLineTest, BellAndNoEffect) {
  ReplyLine line = line_with("abc", 1);
  line.apply(Command::bell);
  line.apply(Command::no_effect);
  EXPECT_EQ(line.take_bells(), 1);
  // line_with has already taken the change made by its own typing, so a change seen here could
  // come just from the two commands.
  EXPECT_FALSE(line.take_change().changed);
  EXPECT_EQ(line.text(), "abc");
}

TEST(ReplyLineTest, ChangeGivesTheFirstChangedPositionAndWhatWasLost) {
  struct Case {
    std::size_t cursor;
    std::vector<Command> commands;
    std::string typed;
    bool changed;
    std::size_t from;
    std::size_t lost;
  };
  const Case cases[] = {
      {6, {Command::delete_line}, "", true, 0, 6},
      {2, {Command::delete_at_cursor, Command::delete_at_cursor}, "", true, 2, 2},
      {4, {Command::home}, "", false, 0, 0},
      {3, {}, "XY", true, 3, 0},
      {4, {Command::delete_left, Command::home, Command::delete_at_cursor}, "", true, 0, 2},
      {6, {Command::delete_line}, "new", true, 0, 3},
  };
  // In the fifth case delete_left at 4 marks position 3 and the deletion after home marks 0; the
  // smaller is kept and the two losses add up. In the last, 6 bytes go and 3 come, so 3 are lost.
  // Overtyping with "XY" loses nothing.
  for (const Case& c : cases) {
    ReplyLine line = line_with("abcdef", c.cursor);
    for (Command command : c.commands) line.apply(command);
    type(line, c.typed);
    const ReplyLine::Change change = line.take_change();
    EXPECT_EQ(change.changed, c.changed);
    EXPECT_EQ(change.from, c.from);
    EXPECT_EQ(change.lost, c.lost);
    EXPECT_FALSE(line.take_change().changed) << "taken once";
  }
}

}  // namespace
}  // namespace routecut

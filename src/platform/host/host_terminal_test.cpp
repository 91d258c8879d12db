/*
 * Runs HostTerminal, its display and its keyboard against a real pseudo-terminal. The code under
 * test holds the terminal end, while the test types into the master end and reads there what was
 * drawn. Typed bytes enter through receive or idle and come out as keys from take_key; mode
 * changes are checked with tcgetattr on the terminal end. The fixture gives each test a new pair
 * and skips the test when none can be opened.
 */
#include "platform/host/host_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

#include "platform/host/host_terminal_display.h"
#include "platform/host/host_terminal_keyboard.h"
#include "testing/counted_requests.h"

namespace routecut {
namespace {

// A pseudo-terminal: the program's side is the terminal, the test's side
// plays the user and the screen.
class PseudoTerminal {
 public:
  // A failed step leaves terminal_ at -1, which ready reports, and the destructor still closes a
  // master that was opened. O_NOCTTY keeps the pair from becoming the test process's controlling
  // terminal, whose keys and hang-up would send it signals.
  PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    terminal_ = ::open(ptsname(master_), O_RDWR | O_NOCTTY);
  }
  // The object owns both descriptors, and a copy would close them a second time.
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  ~PseudoTerminal() {
    if (terminal_ >= 0) ::close(terminal_);
    if (master_ >= 0) ::close(master_);
  }

  [[nodiscard]] bool ready() const { return terminal_ >= 0; }
  [[nodiscard]] int terminal() const { return terminal_; }
  // The bytes go through the terminal's line settings as real typing does, so the mode in force at
  // this moment decides what becomes of them. The assertion returns from this function only; the
  // calling test goes on.
  void type(std::string_view bytes) const {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // What the program wrote to the terminal so far.
  [[nodiscard]] std::string screen_bytes() const {
    std::string bytes;
    pollfd watch{master_, POLLIN, 0};
    char chunk[4096];
    // Collects until 50 ms pass with nothing new, so each call gives only what came since the last
    // one. Poll also returns at once for a hang-up, so a read that gives nothing must end the
    // loop.
    while (::poll(&watch, 1, 50) > 0) {
      const ssize_t count = ::read(master_, chunk, sizeof chunk);
      if (count <= 0) break;
      bytes.append(chunk, static_cast<std::size_t>(count));
    }
    return bytes;
  }
  [[nodiscard]] termios mode() const {
    termios mode{};
    tcgetattr(terminal_, &mode);
    return mode;
  }
  // The user's side goes away, as when a terminal window is closed.
  void hang_up() {
    ::close(master_);
    // Keeps the destructor from closing a number that may belong to another descriptor by then.
    master_ = -1;
  }

 private:
  int master_ = -1;
  int terminal_ = -1;
};

class HostTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pty_.ready()) GTEST_SKIP() << "no pseudo-terminal";
  }
  // Outlives the HostTerminal objects local to a test body, so their descriptors are still open
  // when they are destroyed.
  PseudoTerminal pty_;
};

// Compares the input, output and local flags and the two read limits; c_cflag and the other
// control characters are not looked at.
void expect_same_mode(const termios& a, const termios& b) {
  EXPECT_EQ(a.c_iflag, b.c_iflag);
  EXPECT_EQ(a.c_oflag, b.c_oflag);
  EXPECT_EQ(a.c_lflag, b.c_lflag);
  EXPECT_EQ(a.c_cc[VMIN], b.c_cc[VMIN]);
  EXPECT_EQ(a.c_cc[VTIME], b.c_cc[VTIME]);
}

TEST_F(HostTerminalTest, LineInputHandsOverSignalAndFlowKeysAndRestoreGivesTheModeBack) {
  const termios original = pty_.mode();
  HostTerminal terminal(pty_.terminal(), pty_.terminal());
  terminal.set_mode(HostTerminal::Mode::quiet);
  termios quiet = pty_.mode();
  EXPECT_EQ(quiet.c_lflag & (ICANON | ECHO), 0U);
  EXPECT_NE(quiet.c_lflag & ISIG, 0U);
  // Without IXON, Ctrl-S and Ctrl-Q arrive as bytes instead of stopping and starting output;
  // without ICRNL, Enter stays 0x0D.
  EXPECT_EQ(quiet.c_iflag & (IXON | ICRNL), 0U);
  terminal.set_mode(HostTerminal::Mode::line_input);
  EXPECT_EQ(pty_.mode().c_lflag & (ISIG | ICANON | ECHO | IEXTEN), 0U);
  terminal.restore();
  expect_same_mode(pty_.mode(), original);
  terminal.set_mode(HostTerminal::Mode::line_input);
  terminal.restore();  // a second time changes nothing
}

TEST_F(HostTerminalTest, RestoreWritesHeldOutputAndUndoesWhatTheDisplayChanged) {
  HostTerminal terminal(pty_.terminal(), pty_.terminal());
  HostTerminalDisplay display(terminal);
  // 0xB0 is the light shade in the PC's character set and must reach the screen as U+2591 in
  // UTF-8.
  const std::uint8_t text[] = {'h', 'i', 0xB0};
  display.put_characters(3, 1, text);
  display.scroll_up(1, 24);
  display.set_cursor_shape(CursorShape::hidden);
  display.flush();
  const std::string drawn = pty_.screen_bytes();
  EXPECT_NE(drawn.find("hi\u2591"), std::string::npos);
  EXPECT_NE(drawn.find("\x1b[1;24r"), std::string::npos);
  display.put_characters(4, 1, text);  // held, not flushed
  terminal.restore();
  const std::string restored = pty_.screen_bytes();
  // The held text must come first, at row 4, column 1, before the sequences that undo the
  // display's changes.
  EXPECT_TRUE(restored.starts_with("\x1b[4;1Hhi")) << testing::PrintToString(restored);
  // Resetting the scrolling region moves the cursor home, so it is saved with ESC 7 before and
  // brought back with ESC 8 after. The literal is split because \x1b followed by 7 or 8 would be
  // read as one longer hex escape.
  EXPECT_NE(restored.find("\x1b"
                          "7\x1b[r\x1b"
                          "8"),
            std::string::npos);
  EXPECT_NE(restored.find("\x1b[?25h"), std::string::npos);
  terminal.restore();
  EXPECT_EQ(pty_.screen_bytes(), "");
}

TEST_F(HostTerminalTest, CursorReportIsTakenOutOfTheTypedBytes) {
  HostTerminal terminal(pty_.terminal(), pty_.terminal());
  terminal.set_mode(HostTerminal::Mode::quiet);
  // A pseudo-terminal does not answer queries itself, so the report is typed ahead of the
  // question, with user keys on both sides of it. Row 7, column 12 must come back from the query,
  // and the keys must join up as abc.
  pty_.type("ab\x1b[7;12Rc");
  EXPECT_EQ(terminal.query_cursor(), (CursorPosition{7, 12}));
  EXPECT_EQ(pty_.screen_bytes(), "\x1b[6n");
  terminal.receive(50);
  EXPECT_EQ(std::string(terminal.input().begin(), terminal.input().end()), "abc");
}

TEST_F(HostTerminalTest, DisplayFallsBackWhenTheTerminalDoesNotAnswer) {
  HostTerminal terminal(pty_.terminal(), pty_.terminal());
  winsize size{};
  size.ws_row = 30;
  size.ws_col = 100;
  ASSERT_EQ(ioctl(pty_.terminal(), TIOCSWINSZ, &size), 0);
  HostTerminalDisplay display(terminal);
  const ScreenStart start = display.start_output();
  EXPECT_EQ(start.rows, 30);
  EXPECT_EQ(start.columns, 100);
  // With no cursor report, the start of the last row is assumed: 30 rows give {30, 1}.
  EXPECT_EQ(start.cursor, (CursorPosition{30, 1}));
}

TEST_F(HostTerminalTest, KeyboardDecodesTheTerminalsBytes) {
  HostTerminal terminal(pty_.terminal(), pty_.terminal());
  HostTerminalKeyboard keyboard(terminal);
  // Must come before the typing: with ISIG and IXON still on, the terminal would act on 0x03 and
  // 0x13 itself and not pass them on.
  keyboard.begin_line_input();
  // The escape byte is last because only the lack of further bytes can tell it from the start of a
  // sequence.
  pty_.type("\x1b[Da\x03\x13\x1b");
  std::vector<Key> keys;
  // The bound makes a missing key fail the test instead of hanging it.
  for (int turn = 0; turn < 100 && keys.size() < 5; ++turn) {
    while (std::optional<Key> key = keyboard.take_key()) keys.push_back(*key);
    keyboard.idle();
  }
  ASSERT_EQ(keys.size(), 5U);
  EXPECT_EQ(keys[0].scan, scan_code::kLeft);
  EXPECT_EQ(keys[1].character, 'a');
  EXPECT_EQ(keys[2].character, 0x03) << "Ctrl-C is a byte while a line is read";
  EXPECT_EQ(keys[3].character, 0x13) << "Ctrl-S is a byte while a line is read";
  EXPECT_EQ(keys[4].character, 0x1B) << "a lone escape byte is the Esc key";
  keyboard.end_line_input();
  EXPECT_NE(pty_.mode().c_lflag & ISIG, 0U);
}

TEST_F(HostTerminalTest, KeyWaitingDoesNotTakeAnUnfinishedSequence) {
  HostTerminal terminal(pty_.terminal(), pty_.terminal());
  HostTerminalKeyboard keyboard(terminal);
  keyboard.begin_line_input();
  pty_.type("\x1b[1;5");
  terminal.receive(50);
  // ESC [ 1 ; 5 may still become a Ctrl key. Asking must not settle it as Esc plus four ordinary
  // keys, or the C typed next would come too late to complete kCtrlRight.
  EXPECT_FALSE(keyboard.key_waiting());
  pty_.type("C");
  std::optional<Key> key;
  for (int turn = 0; turn < 100 && !key; ++turn) {
    keyboard.idle();
    key = keyboard.take_key();
  }
  ASSERT_TRUE(key);
  EXPECT_EQ(key->scan, scan_code::kCtrlRight);
}

// Records each event before deciding, so a key held back by returning false still appears in
// events.
class Discarding : public KeyInterception {
 public:
  bool on_key_event(const KeyEvent& event) override {
    events.push_back(event);
    return event.scan_code != 0x1E;  // the A key is held back
  }
  std::vector<KeyEvent> events;
};

TEST_F(HostTerminalTest, KeysPassTheInterceptionAsTheyArrive) {
  HostTerminal terminal(pty_.terminal(), pty_.terminal());
  HostTerminalKeyboard keyboard(terminal);
  Discarding interception;
  keyboard.attach_interception(&interception);
  keyboard.begin_line_input();
  pty_.type("ab\x02");
  terminal.receive(50);
  std::string typed;
  while (std::optional<Key> key = keyboard.take_key())
    typed.push_back(static_cast<char>(key->character));
  EXPECT_EQ(typed, "b\x02");
  // Three keys typed give three events, though only two keys come out of take_key.
  ASSERT_EQ(interception.events.size(), 3U);
  // A terminal sends no shift keys; the Ctrl state is derived from the control byte 0x02.
  EXPECT_EQ(interception.events[2].shift, shift_state::kCtrl);
}

TEST_F(HostTerminalTest, AHungUpTerminalIsLostOnceAndItsKeyboardClosed) {
  // Found by waiting for keys, and by showing text.
  for (const bool by_writing : {false, true}) {
    SCOPED_TRACE(by_writing ? "by writing" : "by reading");
    // Each round needs a pair of its own, since a hang-up cannot be undone.
    PseudoTerminal pty;
    ASSERT_TRUE(pty.ready());
    HostTerminal terminal(pty.terminal(), pty.terminal());
    HostTerminalKeyboard keyboard(terminal);
    CountedRequests requests;
    keyboard.report_control_to(&requests);
    pty.type("a");
    // Brings the typed key into the keyboard before the hang-up, so that the check at the end is
    // about a key already received.
    for (int turn = 0; turn < 100 && !keyboard.key_waiting(); ++turn) keyboard.idle();
    EXPECT_FALSE(keyboard.closed());
    pty.hang_up();
    // Meets the dead terminal several times, while the loss must be counted once.
    for (int turn = 0; turn < 3; ++turn) {
      if (by_writing) {
        terminal.write("text");
        // Written text may be held, so the flush is what makes it reach the terminal and find the
        // hang-up.
        terminal.flush();
      } else {
        keyboard.idle();
      }
    }
    EXPECT_TRUE(terminal.lost());
    EXPECT_TRUE(keyboard.closed());
    EXPECT_EQ(requests.losses, 1);
    EXPECT_EQ(requests.breaks, 0) << "the control state makes the loss a break";
    // A key that came before the hang-up is still there, and then none.
    const std::optional<Key> key = keyboard.take_key();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->character, 'a');
    EXPECT_FALSE(keyboard.take_key());
  }
}

TEST_F(HostTerminalTest, AKeyboardWithNoTerminalIsClosed) {
  // The output is a real terminal here, so it is the missing input alone that makes the keyboard
  // closed.
  HostTerminal terminal(-1, pty_.terminal());
  HostTerminalKeyboard keyboard(terminal);
  EXPECT_TRUE(keyboard.closed());
  HostTerminal with_input(pty_.terminal(), pty_.terminal());
  EXPECT_FALSE(HostTerminalKeyboard(with_input).closed());
}

}  // namespace
}  // namespace routecut

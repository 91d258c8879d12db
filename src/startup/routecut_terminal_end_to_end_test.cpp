// Runs the built routecut in a real terminal, inside tmux, types at it and
// reads the screen back row by row.
#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/host/end_to_end.h"

namespace routecut {
namespace {

using testing::ScratchFolder;
using Rows = std::vector<std::string>;

constexpr int kRows = 25;
constexpr int kColumns = 80;
const std::string kPrompt = "The bgp table file specification = ? ";
// The prompt as a row shows it: tmux leaves out trailing blanks.
const std::string kPromptRow = "The bgp table file specification = ?";
const Rows kNotices = {"The input file will be renameed to *.TX_",
                       "The input file name must be in 8.3 Dos format."};

std::string run(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char chunk[4096];
    while (std::size_t count = std::fread(chunk, 1, sizeof chunk, pipe))
      output.append(chunk, count);
    pclose(pipe);
  }
  return output;
}

bool tmux_installed() {
  return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

// One tmux server of its own, with one 80 x 25 window running routecut in a
// folder; the server, and routecut if it still runs, end with the test.
class TerminalSession {
 public:
  // `before` is shell script that runs in the window just before routecut.
  explicit TerminalSession(const ScratchFolder& folder, const std::string& before = "")
      : socket_("routecut_test_" + std::to_string(::getpid()) + "_" + std::to_string(++sessions_)),
        exit_file_(folder.path() / "exit_code"),
        pid_file_(folder.path() / "routecut_pid") {
    // routecut runs in the foreground under the pid its shell wrote down.
    folder.write("session.sh", before +
                                   "\nsh -c 'echo $$ > routecut_pid; exec \"$0\"' '" ROUTECUT_BINARY
                                   "'\necho $? > exit_code\nsleep 600\n");
    tmux("new-session -d -x " + std::to_string(kColumns) + " -y " + std::to_string(kRows) +
         " -c '" + folder.path().string() + "' 'sh session.sh'");
  }
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;
  ~TerminalSession() {
    kill_routecut();
    tmux("kill-server");
  }

  // Keys in tmux's names ("Enter", "C-c", "Left") or literal text.
  void keys(const std::string& names) { tmux("send-keys " + names); }
  void text(const std::string& literal) { tmux("send-keys -l '" + literal + "'"); }

  [[nodiscard]] Rows rows() {
    Rows rows;
    std::istringstream screen(tmux("capture-pane -p"));
    for (std::string row; std::getline(screen, row);) rows.push_back(row);
    rows.resize(kRows);
    return rows;
  }
  // Column and row, from 0.
  [[nodiscard]] std::pair<int, int> cursor() {
    std::istringstream position(tmux("display-message -p '#{cursor_x} #{cursor_y}'"));
    std::pair<int, int> cursor{-1, -1};
    position >> cursor.first >> cursor.second;
    return cursor;
  }

  // Waits until the screen shows the text on some row; false after a while.
  bool shows(const std::string& wanted) {
    return eventually([&] {
      return std::ranges::any_of(
          rows(), [&](const std::string& row) { return row.find(wanted) != std::string::npos; });
    });
  }
  // Waits until a row shows exactly this text.
  bool row_becomes(int row, const std::string& wanted) {
    return eventually([&] { return rows()[static_cast<std::size_t>(row)] == wanted; });
  }
  // The program's exit code, once it has ended; -1 when it does not end.
  int exit_code() {
    int code = -1;
    eventually([&] {
      FILE* file = std::fopen(exit_file_.c_str(), "r");
      if (file == nullptr) return false;
      const bool read = std::fscanf(file, "%d", &code) == 1;
      std::fclose(file);
      return read;
    });
    return code;
  }

 private:
  std::string tmux(const std::string& arguments) {
    return run("tmux -L " + socket_ + " -f /dev/null " + arguments + " 2>/dev/null");
  }
  // Kills routecut if it still runs: the process under the pid written
  // down, as long as it is still routecut.
  void kill_routecut() const {
    std::ifstream file(pid_file_);
    pid_t pid = 0;
    if (!(file >> pid) || pid <= 0) return;
    std::error_code error;
    const std::filesystem::path running =
        std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    if (!error && std::filesystem::equivalent(running, ROUTECUT_BINARY, error)) {
      ::kill(pid, SIGKILL);
    }
  }
  template <typename Test>
  static bool eventually(Test test) {
    for (int turn = 0; turn < 200; ++turn) {
      if (test()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }

  static inline int sessions_ = 0;
  std::string socket_;
  std::filesystem::path exit_file_;
  std::filesystem::path pid_file_;
};

// A table whose route lines reduce to the given prefixes.
std::string table_of(const std::vector<std::string>& prefixes) {
  std::string table;
  for (const std::string& prefix : prefixes)
    table += "*> " + prefix + "   192.0.2.1  0 65000 i\r\n";
  return table;
}

class TerminalEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_installed()) GTEST_SKIP() << "tmux is not installed";
  }
  ScratchFolder folder_;
};

TEST_F(TerminalEndToEndTest, NormalRunShowsTheDialogueAndEveryItem) {
  folder_.write("ROUTES.TXT", table_of({"10.0.0.0/8", "172.16.0.0/12"}) + "Total\r\n");
  TerminalSession session(folder_);
  ASSERT_TRUE(session.shows(kPromptRow));
  EXPECT_EQ(session.cursor(), (std::pair{37, 2}));
  session.text("ROUTES.TXT");
  session.keys("Enter");
  ASSERT_EQ(session.exit_code(), 0);
  const Rows rows = session.rows();
  EXPECT_EQ(rows[0], kNotices[0]);
  EXPECT_EQ(rows[1], kNotices[1]);
  EXPECT_EQ(rows[2], kPrompt + "ROUTES.TXT");
  EXPECT_EQ(rows[3], "10.0.0.0/8");
  EXPECT_EQ(rows[4], "172.16.0.0/12");
  EXPECT_EQ(rows[5], "al");
  EXPECT_EQ(rows[6], "");
  EXPECT_EQ(session.cursor(), (std::pair{0, 6}));
  EXPECT_EQ(folder_.read("ROUTES.TXT"), "10.0.0.0/8\r\n172.16.0.0/12\r\nal\r\n");
}

TEST_F(TerminalEndToEndTest, RefusedReplyIsAskedAgain) {
  folder_.write("ROUTES.TXT", table_of({"10.0.0.0/8"}));
  TerminalSession session(folder_);
  ASSERT_TRUE(session.shows(kPromptRow));
  session.text("A,B");
  session.keys("Enter");
  ASSERT_TRUE(session.shows("Redo from start"));
  ASSERT_TRUE(session.row_becomes(5, kPromptRow));
  const Rows rows = session.rows();
  EXPECT_EQ(rows[2], kPrompt + "A,B");
  EXPECT_EQ(rows[3], "");
  EXPECT_EQ(rows[4], "Redo from start");
  EXPECT_EQ(session.cursor(), (std::pair{37, 5}));
  session.text("ROUTES.TXT");
  session.keys("Enter");
  EXPECT_EQ(session.exit_code(), 0);
  EXPECT_EQ(session.rows()[6], "10.0.0.0/8");
}

TEST_F(TerminalEndToEndTest, RepliesAreEditedWithTheKeys) {
  folder_.write("ROUTES.TXT", table_of({"10.0.0.0/8"}));
  TerminalSession session(folder_);
  ASSERT_TRUE(session.shows(kPromptRow));
  session.text("XRUTES.TXZ");
  session.keys("Home");
  session.keys("DC");
  session.keys("Right");
  session.keys("IC");
  session.text("O");
  ASSERT_TRUE(session.shows(kPrompt + "ROUTES.TXZ"));
  EXPECT_EQ(session.cursor(), (std::pair{39, 2}));
  session.keys("F1 Up End BSpace");
  session.text("T");
  session.keys("C-Left");
  ASSERT_TRUE(session.shows(kPrompt + "ROUTES.TXT"));
  EXPECT_EQ(session.cursor(), (std::pair{44, 2}));
  session.keys("Enter");
  EXPECT_EQ(session.exit_code(), 0);
  EXPECT_EQ(session.rows()[3], "10.0.0.0/8");
}

TEST_F(TerminalEndToEndTest, ItemsWrapAtTheWidthAndScrollTheWindowButNotTheLastRow) {
  std::vector<std::string> items;
  for (int item = 1; item <= 40; ++item) items.push_back("10." + std::to_string(item) + ".0.0/16");
  items.push_back(std::string(80, 'w'));
  items.push_back(std::string(81, 'v'));
  folder_.write("ROUTES.TXT", table_of(items));
  TerminalSession session(folder_, "printf '\\033[25;1HSTATUS\\033[H'");
  ASSERT_TRUE(session.shows(kPromptRow));
  session.text("ROUTES.TXT");
  session.keys("Enter");
  ASSERT_EQ(session.exit_code(), 0);
  const Rows rows = session.rows();
  // The output's last 23 rows: items 21 to 40, the full row, the wrapped one.
  for (int row = 0; row < 20; ++row) {
    EXPECT_EQ(rows[static_cast<std::size_t>(row)], "10." + std::to_string(row + 21) + ".0.0/16");
  }
  EXPECT_EQ(rows[20], std::string(80, 'w'));
  EXPECT_EQ(rows[21], std::string(80, 'v'));
  EXPECT_EQ(rows[22], "v");
  EXPECT_EQ(rows[23], "");
  EXPECT_EQ(rows[24], "STATUS");
  EXPECT_EQ(session.cursor(), (std::pair{0, 23}));
}

// The report and the key prompt are the system's own output, which knows
// nothing of the text window: after a run that scrolled the window they go
// on to the last row and scroll the whole screen.
TEST_F(TerminalEndToEndTest, StopTextsAfterAScrolledWindowScrollTheWholeScreen) {
  std::vector<std::string> items;
  for (int item = 1; item <= 30; ++item) items.push_back("10." + std::to_string(item) + ".0.0/16");
  // Blanks alone after the last line: the next item is past the end of the file.
  folder_.write("ROUTES.TXT", table_of(items) + "   ");
  TerminalSession session(folder_, "printf '\\033[25;1HSTATUS\\033[H'");
  ASSERT_TRUE(session.shows(kPromptRow));
  session.text("ROUTES.TXT");
  session.keys("Enter");
  ASSERT_TRUE(session.shows("Hit any key to return to system"));
  const Rows rows = session.rows();
  // Item 30 stood on row 23 with the cursor below it; the report's line end
  // took the cursor to row 25, its 85 characters wrapped there, and the two
  // line ends after it scrolled all 25 rows.
  EXPECT_EQ(rows[19], "10.30.0.0/16");
  EXPECT_EQ(rows[20], "");
  EXPECT_TRUE(
      rows[21].starts_with("Input past end of file in line No line number in module "
                           "ROUTECUT at address "))
      << rows[21];
  EXPECT_EQ(rows[21].size(), 80U);
  EXPECT_EQ(rows[22].size(), 5U) << rows[22];
  EXPECT_EQ(rows[23], "");
  EXPECT_EQ(rows[24], "Hit any key to return to system");
  session.keys("Enter");
  EXPECT_EQ(session.exit_code(), 255);
}

TEST_F(TerminalEndToEndTest, BreakWhileEditingStopsAfterTheReply) {
  TerminalSession session(folder_);
  ASSERT_TRUE(session.shows(kPromptRow));
  session.text("abc");
  session.keys("Home C-c");
  ASSERT_TRUE(session.shows("Hit any key to return to system"));
  const Rows rows = session.rows();
  EXPECT_EQ(rows[2], kPrompt + "abc*Break*");
  EXPECT_EQ(rows[3], "Hit any key to return to system");
  session.keys("x");
  EXPECT_EQ(session.exit_code(), 0);
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "abc"));
}

TEST_F(TerminalEndToEndTest, ReportStandsBelowWhatWasShown) {
  TerminalSession session(folder_);
  ASSERT_TRUE(session.shows(kPromptRow));
  session.text("NOSUCH.TXT");
  session.keys("Enter");
  ASSERT_TRUE(session.shows("Hit any key to return to system"));
  const Rows rows = session.rows();
  EXPECT_EQ(rows[2], kPrompt + "NOSUCH.TXT");
  EXPECT_EQ(rows[3], "");
  EXPECT_TRUE(rows[4].starts_with("File not found in line No line number in module ROUTECUT at "))
      << rows[4];
  EXPECT_EQ(rows[5], "");
  EXPECT_EQ(rows[6], "Hit any key to return to system");
  session.keys("Enter");
  EXPECT_EQ(session.exit_code(), 255);
}

}  // namespace
}  // namespace routecut

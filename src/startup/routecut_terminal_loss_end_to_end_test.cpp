// The built program on a pseudo-terminal that goes away, at the prompt and in
// the middle of a large table: the run ends as a break, with the files
// closed, and does not wait on, or spin over, the terminal that is gone.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <map>
#include <string>

#include "testing/host/end_to_end.h"
#include "testing/host/terminal.h"

namespace routecut::testing {
namespace {

// How long the program has to end once its terminal is gone; it ends at once,
// and only a program that hangs on takes this long.
constexpr int kEndSeconds = 30;

// Reads what the controller side has onto `shown`, waiting for it at most
// that long; false when nothing came.
bool read_some(const HostTestTerminal& pty, std::string& shown, int milliseconds) {
  pollfd watch{pty.controller.get(), POLLIN, 0};
  if (milliseconds <= 0 || ::poll(&watch, 1, milliseconds) <= 0) return false;
  char chunk[4096];
  const ssize_t n = ::read(pty.controller.get(), chunk, sizeof chunk);
  if (n <= 0) return false;
  shown.append(chunk, static_cast<std::size_t>(n));
  return true;
}

// Reads until what the program showed holds `wanted`; false when it does not
// come within a while.
bool read_until(const HostTestTerminal& pty, std::string& shown, const std::string& wanted) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kEndSeconds);
  while (shown.find(wanted) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (!read_some(pty, shown, static_cast<int>(left.count()))) return false;
  }
  return true;
}

TEST(RoutecutTerminalLoss, AHangUpEndsTheRunAsABreakWithTheFilesClosed) {
  struct Case {
    const char* what;
    bool mid_run;
    // With the terminal as its controlling terminal the program gets the
    // hang-up signal; without, only the terminal's own report tells it.
    bool controlling;
    bool paused = false;
  };
  const Case cases[] = {
      {"at the prompt, hang-up signal", false, true},
      {"at the prompt, terminal report", false, false},
      {"mid-run, hang-up signal", true, true},
      {"mid-run, terminal report", true, false},
      {"paused, hang-up signal", true, true, true},
      {"paused, terminal report", true, false, true},
  };
  const Table table = make_table(300000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostTestTerminal pty;
    if (!pty.available()) GTEST_SKIP() << "no pseudo-terminal";
    ScratchFolder folder;
    folder.write("ROUTES.TXT", table.listing);
    ChildProcess child;
    child.adopt(start_routecut(folder.path(), -1, -1, {}, pty.name.c_str(), c.controlling));
    pty.terminal = HostFd();
    std::string shown;
    ASSERT_TRUE(read_until(pty, shown, "file specification = ? ")) << shown;
    if (c.mid_run) {
      const std::string reply = "ROUTES.TXT\r";
      ASSERT_EQ(::write(pty.controller.get(), reply.data(), reply.size()),
                static_cast<ssize_t>(reply.size()));
      // Then the terminal is left unread: the program waits to show more.
      ASSERT_TRUE(read_until(pty, shown, "10.0.200.0/24"));
    }
    if (c.paused) {
      child.send(SIGTSTP);
      // Once paused the program shows nothing more: read until it is quiet.
      for (int chunk = 0; chunk < 10000 && read_some(pty, shown, 300); ++chunk) {
      }
    }
    pty.controller = HostFd();

    child.wait(kEndSeconds);
    ASSERT_TRUE(WIFEXITED(child.status()))
        << "ended by signal " << WTERMSIG(child.status()) << " after " << child.processor_seconds()
        << " s of processor time";
    EXPECT_EQ(WEXITSTATUS(child.status()), 0);
    if (!c.mid_run) {
      EXPECT_TRUE(folder.files() ==
                  (std::map<std::string, std::string>{{"ROUTES.TXT", table.listing}}));
      continue;
    }
    EXPECT_TRUE(folder.read("ROUTES.TX_") == table.listing);
    const std::string written = folder.read("ROUTES.TXT");
    EXPECT_GT(written.size(), 0U);
    EXPECT_LT(written.size(), table.prefix_list.size());
    EXPECT_TRUE(table.prefix_list.starts_with(written));
    // Whole lines only: the channels were closed by the stop sequence.
    EXPECT_TRUE(written.ends_with("\r\n"));
  }
}

}  // namespace
}  // namespace routecut::testing

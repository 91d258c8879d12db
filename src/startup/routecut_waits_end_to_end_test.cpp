// Every wait the built program can meet on something outside it ends at the
// interrupt, termination and hang-up signals and at the loss of its terminal,
// at once, with the outcome that ending has anywhere else: the reply from a
// pipe that gives nothing or never ends, standard output into a pipe no one
// reads, the screen on a terminal no one reads or whose output flow control
// stopped, the printer into a pipe no one reads or a FIFO no one opens, the
// key prompt, and a pause.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

#include "testing/host/end_to_end.h"
#include "testing/host/terminal.h"

namespace routecut::testing {
namespace {

using Clock = std::chrono::steady_clock;

// A run ends this soon after what ends its wait; it ends at once, and only a
// run that waits on takes this long.
constexpr auto kEndWithin = std::chrono::seconds(1);
// How long a test waits for a run to reach its wait.
constexpr auto kReachWithin = std::chrono::seconds(30);

const std::string kPrompt =
    "The input file will be renameed to *.TX_\r\n"
    "The input file name must be in 8.3 Dos format.\r\n"
    "The bgp table file specification = ? ";
const std::string kAsked = kPrompt + "ROUTES.TXT\r\n";

enum class Wait : std::uint8_t {
  stalled_reply,     // standard input a pipe that stays open and empty
  endless_reply,     // standard input /dev/zero
  stalled_output,    // standard output a pipe no one reads
  stalled_terminal,  // the console a terminal whose screen no one reads
  stopped_terminal,  // the console a terminal whose output flow control stopped
  stalled_printer,   // the printer echo into a FIFO that is open but never read
  unopened_printer,  // the printer echo into a FIFO no one opens: the key prompt after its error
  key_prompt,        // "Hit any key to return to system" after "File not found"
  pause,             // Ctrl+Num Lock's pause in the middle of the table
};

enum class Ending : std::uint8_t { interrupt, terminate, hang_up, terminal_loss };

const char* name_of(Wait wait) {
  constexpr const char* kNames[] = {"stalled reply",    "endless reply",    "stalled output",
                                    "stalled terminal", "stopped terminal", "stalled printer",
                                    "unopened printer", "key prompt",       "pause"};
  return kNames[static_cast<int>(wait)];
}

const char* name_of(Ending ending) {
  constexpr const char* kNames[] = {"SIGINT", "SIGTERM", "SIGHUP", "terminal loss"};
  return kNames[static_cast<int>(ending)];
}

// Whether the wait is met on the console (the pseudo-terminal as standard
// input and output) rather than with both redirected.
bool on_console(Wait wait) {
  return wait == Wait::stalled_printer || wait == Wait::unopened_printer ||
         wait == Wait::key_prompt;
}

// Whether the run's console is the test's own open terminal, shared as a
// shell shares it with what it starts, so that the test sees the file
// status flags the run leaves on it.
bool on_shared_console(Wait wait) {
  return wait == Wait::stalled_terminal || wait == Wait::stopped_terminal;
}

// Reads what `fd` holds now onto `text`, waiting at most `milliseconds` for
// the first byte; false when nothing came.
bool read_some(int fd, std::string& text, int milliseconds) {
  pollfd watch{fd, POLLIN, 0};
  if (fd < 0 || ::poll(&watch, 1, milliseconds) <= 0) return false;
  char chunk[65536];
  const ssize_t n = ::read(fd, chunk, sizeof chunk);
  if (n <= 0) return false;
  text.append(chunk, static_cast<std::size_t>(n));
  return true;
}

// One run that meets one wait, on its own pseudo-terminal (its console, or
// only its controlling terminal), in a folder of its own with a large table.
class WaitingRun {
 public:
  WaitingRun(Wait wait, const Table& table) : wait_(wait) {
    folder_.write("ROUTES.TXT", table.listing);
    fifo_ = folder_.path() / "lpt1";
    if (wait == Wait::stalled_printer || wait == Wait::unopened_printer) {
      if (::mkfifo(fifo_.c_str(), 0600) != 0) return;
      // The FIFO is outside the drive's files that the checks look at.
      if (wait == Wait::stalled_printer) {
        printer_reader_ = HostFd(::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
      }
      ::setenv("ROUTECUT_PRINTER", fifo_.c_str(), 1);
    }
    if (pty_.available()) {
      if (on_console(wait)) {
        child_.adopt(start_routecut(folder_.path(), -1, -1, {}, pty_.name.c_str(), true));
      } else if (on_shared_console(wait)) {
        shared_terminal_ = std::move(pty_.terminal);
        child_.adopt(start_routecut(folder_.path(), shared_terminal_.get(), shared_terminal_.get(),
                                    {.controlling_terminal = pty_.name.c_str()}));
      } else {
        start_redirected();
      }
      pty_.terminal = HostFd();
      started_ = child_.pid() > 0;
    }
    ::unsetenv("ROUTECUT_PRINTER");
  }
  WaitingRun(const WaitingRun&) = delete;
  WaitingRun& operator=(const WaitingRun&) = delete;

  [[nodiscard]] bool started() const { return started_; }
  [[nodiscard]] const std::string& output() const { return output_; }
  [[nodiscard]] const std::string& screen() const { return screen_; }
  [[nodiscard]] const ScratchFolder& folder() const { return folder_; }
  [[nodiscard]] bool ended() { return child_.poll_end(); }
  // Whether the shared terminal does not block for whoever else uses it.
  [[nodiscard]] bool shared_terminal_nonblocking() const {
    return (::fcntl(shared_terminal_.get(), F_GETFL) & O_NONBLOCK) != 0;
  }

  // Brings the run to its wait; false when it does not get there.
  bool reach() {
    switch (wait_) {
      case Wait::stalled_reply:
        return pump_until([&] { return output_ == kPrompt; });
      case Wait::endless_reply:
        return pump_until([&] { return output_.size() > kPrompt.size() + 4096; });
      case Wait::stalled_output:
        if (!pump_until([&] { return output_.size() > 100000; })) return false;
        reading_output_ = false;
        return settled();
      case Wait::stalled_terminal:
      case Wait::stopped_terminal:
        if (!pump_until([&] { return screen_.find("= ? ") != std::string::npos; })) return false;
        type("ROUTES.TXT\r");
        if (!pump_until([&] { return screen_.size() > 20000; })) return false;
        if (wait_ == Wait::stalled_terminal) {
          reading_screen_ = false;
        } else if (::tcflow(shared_terminal_.get(), TCOOFF) != 0) {
          return false;
        }
        return asleep();
      case Wait::stalled_printer:
        if (!type_reply_with_echo()) return false;
        return pump_until([&] { return fifo_holds() >= 4096 && settled(); });
      case Wait::unopened_printer:
        if (!type_reply_with_echo()) return false;
        return pump_until([&] { return screen_.find("Hit any key") != std::string::npos; });
      case Wait::key_prompt:
        if (!pump_until([&] { return screen_.find("= ? ") != std::string::npos; })) return false;
        type("MISSING.TXT\r");
        return pump_until([&] { return screen_.find("Hit any key") != std::string::npos; });
      case Wait::pause:
        if (!pump_until([&] { return output_.size() > 100000; })) return false;
        child_.send(SIGTSTP);
        return pump_until([&] { return settled(); });
    }
    return false;
  }

  void end(Ending ending) {
    switch (ending) {
      case Ending::interrupt:
        child_.send(SIGINT);
        break;
      case Ending::terminate:
        child_.send(SIGTERM);
        break;
      case Ending::hang_up:
        child_.send(SIGHUP);
        break;
      case Ending::terminal_loss:
        pty_.controller = HostFd();
        break;
    }
  }

  // Whether the run ends within `bound`, standard output left unread when
  // it is the wait; then the rest of its output is read.
  bool ends_within(Clock::duration bound) {
    const Clock::time_point deadline = Clock::now() + bound;
    while (!child_.poll_end()) {
      if (Clock::now() >= deadline) return false;
      pump(5);
    }
    reading_output_ = true;
    reading_screen_ = true;
    while (pump(0)) {
    }
    return true;
  }

  [[nodiscard]] int exit_code() const {
    return WIFEXITED(child_.status()) ? WEXITSTATUS(child_.status()) : -1;
  }

  void type(const std::string& keys) const {
    ASSERT_EQ(::write(pty_.controller.get(), keys.data(), keys.size()),
              static_cast<ssize_t>(keys.size()));
  }

 private:
  void start_redirected() {
    int to_run[2];
    int from_run[2];
    if (::pipe2(to_run, O_CLOEXEC) != 0 || ::pipe2(from_run, O_CLOEXEC) != 0) return;
    HostFd reply_end(to_run[1]);
    HostFd input_end(to_run[0]);
    HostFd output_end(from_run[1]);
    output_reader_ = HostFd(from_run[0]);
    HostFd zero(::open("/dev/zero", O_RDONLY | O_CLOEXEC));
    const int given_input = wait_ == Wait::endless_reply ? zero.get() : input_end.get();
    child_.adopt(start_routecut(folder_.path(), given_input, output_end.get(),
                                {.controlling_terminal = pty_.name.c_str()}));
    if (wait_ == Wait::stalled_reply) {
      // Held open, and never written to.
      held_reply_ = std::move(reply_end);
    } else {
      const std::string reply = "ROUTES.TXT\r";
      ASSERT_EQ(::write(reply_end.get(), reply.data(), reply.size()),
                static_cast<ssize_t>(reply.size()));
    }
  }

  // The printer echo is switched on at the prompt, then the reply typed.
  bool type_reply_with_echo() {
    if (!pump_until([&] { return screen_.find("= ? ") != std::string::npos; })) return false;
    child_.send(SIGQUIT);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    type("ROUTES.TXT\r");
    return true;
  }

  [[nodiscard]] int fifo_holds() const {
    int held = 0;
    if (ioctl(printer_reader_.get(), FIONREAD, &held) != 0) return 0;
    return held;
  }

  // Reads what the run shows; false when nothing came within `milliseconds`.
  bool pump(int milliseconds) {
    bool any = reading_screen_ && read_some(pty_.controller.get(), screen_, milliseconds);
    if (reading_output_)
      any = read_some(output_reader_.get(), output_, any ? 0 : milliseconds) || any;
    return any;
  }

  template <typename Reached>
  bool pump_until(Reached reached) {
    const Clock::time_point deadline = Clock::now() + kReachWithin;
    while (!reached()) {
      if (Clock::now() >= deadline || child_.poll_end()) return false;
      pump(10);
    }
    return true;
  }

  // The run shows nothing more for a while: it waits.
  bool settled() {
    const Clock::time_point deadline = Clock::now() + kReachWithin;
    while (Clock::now() < deadline && !child_.poll_end()) {
      if (!pump(300)) return true;
    }
    return false;
  }

  // The run shows nothing more and sleeps for a while: it waits on what it
  // shows, unread or stopped.
  bool asleep() {
    const Clock::time_point deadline = Clock::now() + kReachWithin;
    int asleep = 0;
    while (asleep < 30) {
      if (Clock::now() >= deadline || child_.poll_end()) return false;
      const bool shown = pump(10);
      if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      asleep = !shown && process_state(child_.pid()) == 'S' ? asleep + 1 : 0;
    }
    return true;
  }

  Wait wait_;
  ScratchFolder folder_;
  std::filesystem::path fifo_;
  HostTestTerminal pty_;
  ChildProcess child_;
  HostFd output_reader_;
  HostFd held_reply_;
  HostFd printer_reader_;
  HostFd shared_terminal_;
  bool reading_output_ = true;
  bool reading_screen_ = true;
  bool started_ = false;
  std::string output_;
  std::string screen_;
};

// The drive's files after a run: the table untouched, or its backup whole
// beside a prefix list that is a byte prefix of the full result (the whole
// of it when `whole`).
void expect_files_sound(const ScratchFolder& folder, const Table& table, bool renamed,
                        bool whole = false) {
  std::map<std::string, std::string> files = folder.files();
  files.erase("lpt1");
  if (!renamed) {
    EXPECT_TRUE(files == (std::map<std::string, std::string>{{"ROUTES.TXT", table.listing}}));
    return;
  }
  ASSERT_EQ(files.size(), 2U);
  EXPECT_TRUE(files["ROUTES.TX_"] == table.listing);
  const std::string& written = files["ROUTES.TXT"];
  EXPECT_TRUE(table.prefix_list.starts_with(written)) << written.size();
  if (whole) {
    EXPECT_EQ(written.size(), table.prefix_list.size());
  }
}

bool only_bells(const std::string& text) {
  return text.find_first_not_of('\a') == std::string::npos;
}

void expect_outcome(Wait wait, Ending ending, const WaitingRun& run, const Table& table) {
  const std::string& out = run.output();
  const std::string& screen = run.screen();
  switch (wait) {
    case Wait::stalled_reply:
      EXPECT_EQ(run.exit_code(), 0);
      EXPECT_EQ(out, kPrompt + "*Break*");
      expect_files_sound(run.folder(), table, false);
      return;
    case Wait::endless_reply:
      EXPECT_EQ(run.exit_code(), 0);
      ASSERT_TRUE(out.starts_with(kPrompt) && out.ends_with("*Break*")) << out.size();
      EXPECT_TRUE(only_bells(out.substr(kPrompt.size(), out.size() - kPrompt.size() - 7)));
      expect_files_sound(run.folder(), table, false);
      return;
    case Wait::stalled_output:
      // What the pipe had taken before the wait is all it gets.
      EXPECT_EQ(run.exit_code(), 0);
      EXPECT_TRUE((kAsked + table.prefix_list).starts_with(out)) << out.size();
      expect_files_sound(run.folder(), table, true);
      return;
    case Wait::stalled_terminal:
    case Wait::stopped_terminal:
      // The screen that no one reads loses what it did not take; the files
      // are closed, and the terminal is left as blocking as it was given.
      EXPECT_EQ(run.exit_code(), 0);
      EXPECT_FALSE(run.shared_terminal_nonblocking());
      expect_files_sound(run.folder(), table, true);
      return;
    case Wait::stalled_printer:
      EXPECT_EQ(run.exit_code(), 0);
      if (ending != Ending::terminal_loss) {
        EXPECT_NE(screen.find("*Break*"), std::string::npos);
        EXPECT_NE(screen.find("Hit any key to return to system"), std::string::npos);
      }
      expect_files_sound(run.folder(), table, true);
      return;
    case Wait::unopened_printer:
      EXPECT_EQ(run.exit_code(), 255);
      EXPECT_NE(screen.find("Device timeout"), std::string::npos);
      expect_files_sound(run.folder(), table, false);
      return;
    case Wait::key_prompt:
      EXPECT_EQ(run.exit_code(), 255);
      EXPECT_NE(screen.find("File not found"), std::string::npos);
      expect_files_sound(run.folder(), table, false);
      return;
    case Wait::pause:
      EXPECT_EQ(run.exit_code(), 0);
      if (ending == Ending::interrupt) {
        // Ctrl+Break while paused only ends the pause: the run goes on to
        // its end.
        EXPECT_TRUE(out == kAsked + table.prefix_list) << out.size();
        expect_files_sound(run.folder(), table, true, true);
      } else {
        ASSERT_TRUE(out.ends_with("\r\n*Break*")) << out.size();
        EXPECT_TRUE((kAsked + table.prefix_list).starts_with(out.substr(0, out.size() - 7)));
        expect_files_sound(run.folder(), table, true);
      }
      return;
  }
}

TEST(RoutecutWaits, EveryWaitEndsAtOnceAtEachSignalAndTheLossOfTheTerminal) {
  // Its result is far more than the pipes and buffers between the run and
  // the test hold, so that a wait in the middle of it is met.
  const Table table = make_table(60000);
  for (const Wait wait : {Wait::stalled_reply, Wait::endless_reply, Wait::stalled_output,
                          Wait::stalled_terminal, Wait::stopped_terminal, Wait::stalled_printer,
                          Wait::unopened_printer, Wait::key_prompt, Wait::pause}) {
    for (const Ending ending :
         {Ending::interrupt, Ending::terminate, Ending::hang_up, Ending::terminal_loss}) {
      SCOPED_TRACE(std::string(name_of(wait)) + ", " + name_of(ending));
      WaitingRun run(wait, table);
      if (!run.started()) GTEST_SKIP() << "no pseudo-terminal or FIFO";
      if (!run.reach()) {
        ADD_FAILURE() << "the wait is not reached: " << run.output().size()
                      << " bytes out, screen: " << run.screen();
        continue;
      }
      // While the run waits on its screen, the terminal it shares blocks as
      // it was given.
      if (on_shared_console(wait)) {
        EXPECT_FALSE(run.shared_terminal_nonblocking());
      }
      run.end(ending);
      // Ctrl+Break only ends a pause: the run goes on through the rest of
      // the table, which may take longer than a second in a slow build.
      const bool goes_on = wait == Wait::pause && ending == Ending::interrupt;
      if (!run.ends_within(goes_on ? Clock::duration(kReachWithin) : kEndWithin)) {
        ADD_FAILURE() << "the run waits on";
        continue;
      }
      expect_outcome(wait, ending, run, table);
    }
  }
}

// While standard output waits for its reader, the prefix list already holds
// every line the run has shown, but those still in the program's own buffer
// of 512 bytes: a kill that no program can catch then leaves it so. The
// screen's first 64 KiB go out, and wait, while the host still gathers the
// prefix list's first 64 KiB.
TEST(RoutecutWaits, TheFilesHoldTheirBytesWhileStandardOutputWaits) {
  const Table table = make_table(6000);
  ScratchFolder folder;
  folder.write("ROUTES.TXT", table.listing);
  RunningRoutecut run(folder.path(), "ROUTES.TXT\r", {.output_pipe_bytes = 4096});
  // Asleep for a while: the pipe is full and the run waits for its reader.
  int asleep = 0;
  for (int turn = 0; turn < 3000 && asleep < 30; ++turn) {
    asleep = process_state(run.pid()) == 'S' ? asleep + 1 : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(asleep, 30);
  const std::string written = folder.read("ROUTES.TXT");
  // One read takes what the pipe holds.
  run.read_at_least(kAsked.size() + 1);
  ASSERT_GT(run.output().size(), kAsked.size());
  constexpr std::size_t kChannelBuffer = 512;
  EXPECT_TRUE(table.prefix_list.starts_with(written));
  EXPECT_GE(written.size() + kChannelBuffer, run.output().size() - kAsked.size());
  run.send(SIGKILL);
}

// Ctrl+C typed at the key prompt is Ctrl+Break there, which the prompt leaves
// as it is: the wait goes on until a key comes.
TEST(RoutecutWaits, TheBreakKeyTypedAtTheKeyPromptIsNoKey) {
  const Table table = make_table(10);
  WaitingRun run(Wait::key_prompt, table);
  if (!run.started()) GTEST_SKIP() << "no pseudo-terminal";
  ASSERT_TRUE(run.reach());
  run.type("\x03");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(run.ended()) << "the typed break ended the prompt";
  run.type("x");
  ASSERT_TRUE(run.ends_within(kEndWithin));
  EXPECT_EQ(run.exit_code(), 255);
}

}  // namespace
}  // namespace routecut::testing

/*
 * Prints to real files, FIFOs and shell commands and checks both the result of print and the bytes
 * that arrive. Where a test reads the output of a command, the printer lives in an inner block:
 * its destructor closes the pipe, which gives the command the end of its input, and then waits a
 * bounded time for it to end. Short time-outs keep the cases with a stalled reader quick.
 */
#include "platform/host/host_printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/dos.h"

namespace routecut {
namespace {

// The span points into the text and copies nothing, so the text must outlive the call that uses
// it.
std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A file that cannot be opened reads as an empty string, so a missing output shows up as a
// mismatch in the comparison.
std::string contents(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class HostPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process ID keeps test processes that run at the same time out of each other's folders.
    directory_ =
        std::filesystem::temp_directory_path() / ("routecut_printer_" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory_);
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }
  std::filesystem::path directory_;
};

TEST_F(HostPrinterTest, WithoutATargetThePrinterIsNotReady) {
  // The cast gives both list elements the type const char*, which the loop needs to deduce its
  // list.
  for (const char* target : {static_cast<const char*>(nullptr), ""}) {
    HostPrinter printer(target);
    EXPECT_EQ(printer.print(bytes("x")), critical_error::kNotReady);
  }
  // Opening creates a missing file but not a missing folder, so the open fails and the printer is
  // not ready.
  HostPrinter unreachable((directory_ / "missing" / "lpt1").c_str());
  EXPECT_EQ(unreachable.print(bytes("x")), critical_error::kNotReady);
}

TEST_F(HostPrinterTest, AFileTargetGetsTheBytesAppended) {
  const std::filesystem::path file = directory_ / "lpt1";
  // The temporary stream is closed at the end of this statement, so its text is in the file before
  // the printer appends.
  std::ofstream(file) << "before\n";
  {
    HostPrinter printer(file.c_str());
    EXPECT_EQ(printer.print(bytes("a\tb\r\n")), std::nullopt);
    EXPECT_EQ(printer.print(bytes("\x07")), std::nullopt);
  }
  EXPECT_EQ(contents(file), "before\na\tb\r\n\x07");
}

TEST_F(HostPrinterTest, ACommandTargetGetsTheBytesOnItsInput) {
  const std::filesystem::path file = directory_ / "out";
  {
    HostPrinter printer(("|cat > '" + file.string() + "'").c_str());
    EXPECT_EQ(printer.print(bytes("page")), std::nullopt);
  }
  // Reading is sound only after the block above: until the destructor has waited for cat, the file
  // could still be empty.
  EXPECT_EQ(contents(file), "page");
}

TEST_F(HostPrinterTest, ACommandThatHasEndedIsAWriteFault) {
  HostPrinter printer("|exit 0");
  // One MiB is more than a pipe holds by default, so the print cannot be swallowed whole by the
  // pipe before the shell exits; the write then fails with EPIPE, which print reports as a write
  // fault.
  const std::string page(1 << 20, 'x');
  std::optional<std::uint8_t> failure;
  for (int attempt = 0; attempt < 4 && !failure; ++attempt) failure = printer.print(bytes(page));
  EXPECT_EQ(failure, critical_error::kWriteFault);
}

// A printer that takes nothing is not ready: a FIFO that no one opens at
// once, one that no one reads once the printer's time-out has passed with
// nothing taken, and a command that never reads its input the same way.
TEST_F(HostPrinterTest, APrinterThatTakesNothingIsNotReady) {
  const std::filesystem::path unopened = directory_ / "unopened";
  const std::filesystem::path unread = directory_ / "unread";
  ASSERT_EQ(::mkfifo(unopened.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(unread.c_str(), 0600), 0);
  // Without O_NONBLOCK, opening the read end would block until a writer came. With this reader in
  // place the printer can open the FIFO, while the one named unopened refuses it at once.
  const int reader = ::open(unread.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const std::string page(std::size_t{1} << 20, 'x');
  constexpr int kTimeout = 100;
  struct Case {
    std::string target;
    std::size_t taken_at_least;  // by the reader before the time-out
  };
  const Case cases[] = {
      {unopened.string(), 0},
      {unread.string(), 4096},
      {"|sleep 2", 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    HostPrinter printer(c.target.c_str(), kTimeout);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(printer.print(bytes(page)), critical_error::kNotReady);
    // The limit is well above the 100 ms time-out yet no longer than the command's sleep, so a
    // print that waited for the command to end would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  }
  // The reader has kept the FIFO open, so what was written before the time-out is still in it. Its
  // size shows that the print stalled after a part was taken and was not refused at the start.
  int held = 0;
  ASSERT_EQ(::ioctl(reader, FIONREAD, &held), 0);
  EXPECT_GE(static_cast<std::size_t>(held), cases[1].taken_at_least);
  ::close(reader);
}

// A reader that takes nothing for a while, less than the time-out, and then
// reads, gets every byte.
TEST_F(HostPrinterTest, AReaderThatIsLateButReadsGetsEveryByte) {
  const std::filesystem::path file = directory_ / "late";
  const std::string page(std::size_t{256} * 1024, 'y');
  {
    // The page of 256 KiB overfills a default pipe, so the print has to wait through the 0.3 s
    // sleep, well inside the time-out of 2000 ms.
    HostPrinter printer(("|sleep 0.3; cat > '" + file.string() + "'").c_str(), 2000);
    EXPECT_EQ(printer.print(bytes(page)), std::nullopt);
  }
  EXPECT_EQ(contents(file), page);
}

}  // namespace
}  // namespace routecut

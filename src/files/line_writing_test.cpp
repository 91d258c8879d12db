/*
 * Checks the bytes, write sizes and errors of lines sent to an output channel, through the file
 * services on a simulated machine. Write sizes are compared as well as contents, since they show
 * when the buffer is flushed and when a text bypasses it. Bytes still in the buffer reach the file
 * at the close, so contents are compared after the channel is closed, by the test or by a failed
 * write.
 */
#include "files/line_writing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/file_fixture.h"

namespace routecut {
namespace {

constexpr std::string_view kList = "C:\\ROUTES.TXT";

class LineWritingTest : public FileTest {
 protected:
  // Counted before a test opens a channel, so a later comparison shows a handle that was left
  // open.
  LineWritingTest() { baseline_handles = machine.open_handle_count(); }

  // Writes lines of these lengths (each of its own letter) to a new prefix list
  // on channel 2 and closes it; the result is what the file should hold.
  std::string write_lines(const std::vector<std::size_t>& lengths) {
    files.open_file(kList, ChannelMode::output, 2);
    std::string expected;
    char letter = 'a';
    for (const std::size_t length : lengths) {
      // A new letter for each line makes swapped, lost or repeated blocks show up in the
      // comparison.
      const std::string line(length, letter++);
      files.write_line(2, StringValue(store, line));
      expected += line + "\r\n";
    }
    files.close_files({2});
    return expected;
  }

  std::size_t baseline_handles = 0;
};

using Sizes = std::vector<std::size_t>;

TEST_F(LineWritingTest, EachLineIsItsBytesUnchangedAndALineEnd) {
  files.open_file(kList, ChannelMode::output, 2);
  files.write_line(2, "192.0.2.0/24");
  files.write_line(2, "");
  // The explicit length keeps the NUL and the "x" behind it; a view made from the literal alone
  // would stop at the NUL.
  files.write_line(2, std::string_view("\t\x07\x1a\r\n\0x", 7));
  files.write_line(2, StringValue(store, std::string(300, 'z')));
  files.close_files({2});
  EXPECT_EQ(contents(kList), "192.0.2.0/24\r\n\r\n" + std::string("\t\x07\x1a\r\n\0x", 7) + "\r\n" +
                                 std::string(300, 'z') + "\r\n");
}

TEST_F(LineWritingTest, TheFileIsWrittenInBlocksOf512Bytes) {
  struct Case {
    std::vector<std::size_t> lengths;
    Sizes writes;  // after the cut to nothing, which comes first
  };
  // For {98, 923} the first line leaves 100 bytes in the buffer and 412 of the text fill it. The
  // other 511 are too few for a direct write, so they are buffered; the carriage return makes 512
  // and the line feed is left for the close. With {98, 924}, 512 are still to come and go straight
  // to the file, and both line end bytes wait for the close.
  const Case cases[] = {
      {{}, {}},
      {{3}, {5}},
      {std::vector<std::size_t>(100, 8), {512, 488}},
      {{512}, {512, 2}},
      {{510, 512}, {512, 512, 2}},  // a full buffer, and the text goes by itself
      {{98, 1000}, {512, 588, 2}},  // 588 bytes of the text still to come
      {{98, 924}, {512, 512, 2}},   // exactly 512 to come
      {{98, 923}, {512, 512, 1}},   // 511 to come go through the buffer
      {{98, 600}, {512, 190}},
  };
  for (const Case& c : cases) {
    // The old contents must disappear even in the case that writes no line.
    machine.add_file(kList, "old contents");
    // Earlier writes to the same path are skipped by count, so a case compares just its own.
    const std::size_t before = machine.write_sizes(kList).size();
    const std::string expected = write_lines(c.lengths);
    const Sizes all = machine.write_sizes(kList);
    Sizes writes(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.front(), 0U);
    writes.erase(writes.begin());
    EXPECT_EQ(writes, c.writes) << expected.size();
    EXPECT_EQ(contents(kList), expected);
  }
}

// A number that was never opened, 0 and 256 give the same error; an open input channel gives a
// different one.
TEST_F(LineWritingTest, OnlyOpenOutputChannelsTakeLines) {
  machine.add_file("C:\\IN", "x");
  files.open_file("IN", ChannelMode::input, 1);
  EXPECT_EQ(error_of([&] { files.write_line(3, "x"); }), error::kBadFileNameOrNumber);
  EXPECT_EQ(error_of([&] { files.write_line(0, "x"); }), error::kBadFileNameOrNumber);
  EXPECT_EQ(error_of([&] { files.write_line(256, "x"); }), error::kBadFileNameOrNumber);
  EXPECT_EQ(error_of([&] { files.write_line(1, "x"); }), error::kBadFileMode);
}

TEST_F(LineWritingTest, ADiskThatFillsClosesTheChannelAndKeepsWhatWasWritten) {
  struct Case {
    std::uint32_t free_bytes;
    std::vector<std::size_t> lengths;
    bool at_close;  // the short write comes when the channel is closed
  };
  // With 700 bytes free, the first block of 512 fits and 188 remain, so the second block falls
  // short during the eleventh line. With 600 free, the block leaves 88 for the 588 bytes written
  // directly. In the last case the 5 bytes stay in the buffer until the close, where 3 fit.
  const Case cases[] = {
      {700, std::vector<std::size_t>(12, 98), false},
      {600, {98, 1000}, false},  // the text's own write falls short
      {3, {3}, true},
  };
  for (const Case& c : cases) {
    machine.add_file(kList, "");
    machine.set_free_space('C', c.free_bytes);
    files.open_file(kList, ChannelMode::output, 2);
    std::string all;
    for (const std::size_t length : c.lengths) all += std::string(length, 'q') + "\r\n";
    const ErrorNumber raised = error_of([&] {
      for (const std::size_t length : c.lengths)
        files.write_line(2, StringValue(store, std::string(length, 'q')));
      // Reached only if no line raised an error, so a case that should fail while writing is
      // caught here.
      EXPECT_TRUE(c.at_close);
      files.close_files({});
    });
    EXPECT_EQ(raised, error::kDiskFull);
    // The part of a short write that fitted stays in the file.
    EXPECT_EQ(contents(kList), all.substr(0, c.free_bytes));
    EXPECT_TRUE(files.channels().empty());
    EXPECT_EQ(machine.open_handle_count(), baseline_handles);
    // The failure has already closed the channel, so its number now counts as not open.
    EXPECT_EQ(error_of([&] { files.write_line(2, "x"); }), error::kBadFileNameOrNumber);
  }
}

TEST_F(LineWritingTest, ARefusedWriteLosesItsBytesAndLeavesTheChannelOpen) {
  install_critical_error_handler();
  machine.add_device("C:\\LPT", device_info::kCharacterDevice);
  struct Case {
    std::string_view path;
    SimulatedFault fault;
    ErrorNumber error;
    DosVersion version{3, 30};
  };
  // The same error 5 with extended error 32 is expected as "Permission denied" under 3.30 but as a
  // path/file access error under 2.11, as it also is when no extended error is given. The
  // character device reports a device I/O error for the same pair.
  const Case cases[] = {
      {kList,
       {.call = SimulatedCall::write, .skip = 1, .error = 5, .extended_error = 32},
       error::kPermissionDenied},
      {kList,
       {.call = SimulatedCall::write, .skip = 1, .error = 5, .extended_error = 33},
       error::kPermissionDenied},
      {kList,
       {.call = SimulatedCall::write, .skip = 1, .error = 5, .extended_error = 32},
       error::kPathFileAccessError,
       {2, 11}},
      {kList, {.call = SimulatedCall::write, .skip = 1, .error = 5}, error::kPathFileAccessError},
      {kList,
       {.call = SimulatedCall::write,
        .skip = 1,
        .critical = CriticalError{critical_error::kWriteProtected}},
       error::kDiskNotReady},
      {"C:\\LPT",
       {.call = SimulatedCall::write, .error = 5, .extended_error = 32},
       error::kDeviceIoError},
  };
  const std::string lost(510, 'l');  // with its line end, one full buffer
  for (const Case& c : cases) {
    machine.set_version(c.version);
    machine.add_file(kList, "");
    files.open_file(c.path, ChannelMode::output, 2);
    // On the disk file this line exactly fills the buffer and is not yet written, so the next line
    // has to flush first.
    files.write_line(2, std::string_view(lost));
    machine.inject(c.fault);
    // The full buffer is refused before any byte of the new text is stored.
    EXPECT_EQ(error_of([&] { files.write_line(2, "gone"); }), c.error) << c.path;
    ASSERT_NE(files.channels().find(2), nullptr);
    // This works only if the refused flush emptied the buffer. The file then holds neither the
    // lost line nor "gone".
    files.write_line(2, "next");
    files.close_files({2});
    if (c.path == kList) {
      EXPECT_EQ(contents(kList), "next\r\n");
    }
  }
  // On the device the bytes go one at a time; the line feed that was refused is lost.
  EXPECT_EQ(machine.device_output("C:\\LPT"), lost + "\r" + "next\r\n");
}

TEST_F(LineWritingTest, ACharacterDeviceTakesOneByteAtATimeAndNeverShortOfRoom) {
  machine.add_device("C:\\LPT", device_info::kCharacterDevice);
  files.open_file("LPT", ChannelMode::output, 2);
  files.write_line(2, "ab");
  // A byte is written when the next one needs its place, so the line feed is still held after the
  // call and becomes the fourth write at the close.
  EXPECT_EQ(machine.write_sizes("C:\\LPT"), (Sizes{1, 1, 1}));
  files.close_files({2});
  EXPECT_EQ(machine.write_sizes("C:\\LPT"), (Sizes{1, 1, 1, 1}));
  EXPECT_EQ(machine.device_output("C:\\LPT"), "ab\r\n");

  // Running out of room on a device is expected as a device I/O error, where a disk file gives
  // "Disk full".
  machine.set_device_room("C:\\LPT", 1);
  files.open_file("LPT", ChannelMode::output, 2);
  EXPECT_EQ(error_of([&] { files.write_line(2, "cd"); }), error::kDeviceIoError);
}

}  // namespace
}  // namespace routecut

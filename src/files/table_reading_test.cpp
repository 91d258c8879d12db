#include "files/table_reading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "testing/file_fixture.h"

namespace routecut {
namespace {

constexpr std::string_view kTable = "C:\\TABLE.TX_";

class TableReadingTest : public FileTest {
 protected:
  // Every item of a file with these bytes, read on channel 1 as the driver
  // does: end_of_file before each read_item. The file is closed again.
  std::vector<std::string> items_of(std::string_view bytes, Files& reader) {
    machine.add_file(kTable, bytes);
    reader.open_file(kTable, ChannelMode::input, 1);
    std::vector<std::string> items;
    while (reader.end_of_file(1) == 0 && items.size() < 1000) {
      items.emplace_back(reader.read_item(1).view());
    }
    EXPECT_EQ(reader.end_of_file(1), -1);
    reader.close_files({1});
    return items;
  }
  std::vector<std::string> items_of(std::string_view bytes) { return items_of(bytes, files); }
};

using Items = std::vector<std::string>;

TEST_F(TableReadingTest, BytesBecomeItems) {
  struct Case {
    std::string bytes;
    Items items;
  };
  const std::string a255(255, 'a');
  const std::string b256(256, 'b');
  const std::string c600(600, 'c');
  const Case cases[] = {
      {"*> 192.0.2.0/24     198.51.100.1   0 i\r\n", {"*> 192.0.2.0/24     198.51.100.1   0 i"}},
      {std::string(20, ' ') + "198.51.100.9   0 i\r\n", {"198.51.100.9   0 i"}},
      {"\t*>i203.0.113.0/24\r\n", {"*>i203.0.113.0/24"}},
      {"*  192.0.2.0/24  100,200  i\r\n", {"*  192.0.2.0/24  100", "200  i"}},
      {"\r\n", {""}},
      {"   \r\n", {""}},
      {"ab \t  \r\n", {"ab \t"}},
      {"\"a, b\"  x\r\n", {"a, b", "x"}},
      {"\"abc\r\ndef\",g\r\n", {"abc\r\ndef", "g"}},
      {"A\nB\nC\r\n", {"ABC"}},
      {"a\rb\r\n", {"a", "b"}},
      {"x\r\ny", {"x", "y"}},
      {"x\r\n\x1arest\r\n", {"x"}},
      {"", {}},
      {"\x1a"
       "abc\r\n",
       {}},
      {"x\r\n\n", {"x", ""}},
      {"x\r\n\r", {"x", ""}},
      {"a\nb\nc", {"abc"}},
      {"a\nb,c\n", {"ab", "c"}},
      {"x\n\ry\r\n", {"xy"}},
      {"x\n\n\r\ny\r\n", {"xy"}},            // the carriage return after line feeds goes with them
      {"\n  BGP table\r\n", {"BGP table"}},  // blanks after a first line feed are leading blanks
      {"a,,b,\r\n", {"a", "", "b", ""}},
      {"a,   b\r\n", {"a", "b"}},
      {"a,\tb\r\n", {"a", "b"}},
      {"\"abc\r\ndef\r\n", {"abc\r\ndef\r\n"}},
      {"\"ab\"cd\r\n", {"ab", "cd"}},
      {"\"ab\"   \r\nc\r\n", {"ab", "c"}},
      {"\"ab\"  ,c\r\n", {"ab", "c"}},
      {"\t\"ab\"cd,e\r\n", {"ab", "e"}},
      {std::string("a\0b\r\n\"c\0d\"\r\n", 12), {"ab", "cd"}},
      {"ab\x1a"
       "cd\r\n",
       {"ab"}},
      {"  \t x\r\n", {"x"}},
      // Control bytes without a meaning to the scan are kept, quoted or not.
      {"a\x01"
       "b\tc\x1f"
       "d\r\n\"e\tf\x1b\"\r\n",
       {"a\x01"
        "b\tc\x1f"
        "d",
        "e\tf\x1b"}},
      {a255 + "\r\n" + b256 + "\r\n", {a255, b256}},
      {c600 + "   \r\nz", {c600, "z"}},
      {"\"" + c600 + " \"\r\n", {c600 + " "}},
      {"\"" + b256, {b256}},
      // A quote that the unquoted scan stores first, after line feeds or NULs,
      // still opens the value, whatever the item's length.
      {"a\r\n\n\"abcd\"  rest\r\n", {"a", "abcd"}},
      {std::string("\0\"abcd\"  rest\r\n", 15), {"abcd"}},
      {std::string("\0\"", 2) + std::string(254, 'a') + "\r\n", {std::string(254, 'a')}},
      {std::string("\0\"", 2) + a255 + "\r\n", {a255}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(items_of(c.bytes), c.items) << c.bytes;
  }
  EXPECT_EQ(store.intermediates(), 0);
  EXPECT_EQ(store.live_bytes(), 0U);
}

// The scan looks at many bytes at a time: each byte that ends or changes an
// item must be seen wherever it falls in a run of ordinary bytes.
TEST_F(TableReadingTest, EveryStopIsSeenAtEveryPositionOfARun) {
  struct Stop {
    std::string byte;
    Items (*items)(const std::string& run);
  };
  const Stop stops[] = {
      {",",
       [](const std::string& run) {
         return Items{run, "y"};
       }},
      {"\r\n",
       [](const std::string& run) {
         return Items{run, "y"};
       }},
      {"\n", [](const std::string& run) { return Items{run + "y"}; }},
      {std::string(1, '\0'), [](const std::string& run) { return Items{run + "y"}; }},
      {"\x1a", [](const std::string& run) { return Items{run}; }},
  };
  for (const Stop& stop : stops) {
    for (std::size_t length = 1; length <= 40; ++length) {
      const std::string run(length, 'x');
      EXPECT_EQ(items_of(run + stop.byte + "y\r\n"), stop.items(run))
          << "stop " << static_cast<int>(stop.byte[0]) << " after " << length;
      const std::string quoted = "\"" + run + "\"";
      EXPECT_EQ(items_of(quoted + stop.byte + "y\r\n").front(), run);
    }
  }
}

// A machine whose reads deliver one byte at a time: no item then lies in the
// buffer with its end, so every item is read by the general rule.
class OneByteReadsMachine : public SimulatedMachine {
 public:
  DosResult read(DosHandle handle, std::span<std::uint8_t> buffer) override {
    return SimulatedMachine::read(handle, buffer.first(std::min<std::size_t>(buffer.size(), 1)));
  }
};

// The items of a file with these bytes, read as the driver reads them, and
// the error that ended the reading (0 when none did).
struct ReadOutcome {
  Items items;
  ErrorNumber error = 0;
};

ReadOutcome read_outcome(SimulatedMachine& machine, std::size_t store_size,
                         const std::string& bytes) {
  StringStore store(store_size);
  Files reader(machine, store);
  machine.add_file(kTable, bytes);
  reader.open_file(kTable, ChannelMode::input, 1);
  ReadOutcome outcome;
  outcome.error = error_of([&] {
    while (reader.end_of_file(1) == 0) outcome.items.emplace_back(reader.read_item(1).view());
  });
  EXPECT_EQ(store.intermediates(), 0);
  reader.close_files({1});
  return outcome;
}

// Reads the bytes by whole blocks, where the shortcuts apply, and by one-byte
// reads, where none does, with a full store and a nearly full one: both must
// give the same items and end with the same error.
void expect_read_as_by_the_general_rule(const std::string& bytes, int round) {
  for (const std::size_t store_size : {kFullStringStoreBytes, std::size_t{300}}) {
    SimulatedMachine whole_blocks;
    OneByteReadsMachine one_byte_reads;
    const ReadOutcome shortcut = read_outcome(whole_blocks, store_size, bytes);
    const ReadOutcome general = read_outcome(one_byte_reads, store_size, bytes);
    EXPECT_EQ(shortcut.items, general.items) << "round " << round << ", store " << store_size;
    EXPECT_EQ(shortcut.error, general.error) << "round " << round << ", store " << store_size;
  }
}

// Random tables of the bytes that mean something to the scan, between runs of
// ordinary bytes of every length around the work area's and the buffer's
// sizes: an item held whole in the buffer is read from it in place, which
// must give what the general rule gives, also when the store is nearly full.
TEST(TableReadingShortcutTest, ItemsHeldInTheBufferAreReadAsByTheGeneralRule) {
  std::mt19937 random(1207);
  const std::string separators[] = {
      ",", "\r\n", "\r", "\n", " ", "   ", "\t", "\"", ", ", "\r\n ", std::string(1, '\0'), "\x01"};
  const auto run_length = [&random]() -> std::size_t {
    switch (random() % 8) {
      case 0:
        return 250 + random() % 12;  // around the work area's size
      case 1:
        return 505 + random() % 12;  // around the buffer's size
      default:
        return random() % 24;
    }
  };
  // The last block ends with a carriage return where the block before held a
  // line feed, which is no longer the table's.
  const std::string c499(499, 'c');
  SimulatedMachine machine;
  EXPECT_EQ(read_outcome(machine, kFullStringStoreBytes, "aaaaaaaaa\r\n" + c499 + "\r\nbbbbbbbbb\r")
                .items,
            (Items{"aaaaaaaaa", c499, "bbbbbbbbb"}));
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    while (bytes.size() < 2500) {
      const std::size_t length = run_length();
      for (std::size_t i = 0; i < length; ++i) {
        bytes += static_cast<char>(random() % 6 == 0 ? ' ' : 'a' + random() % 26);
      }
      bytes += separators[random() % std::size(separators)];
    }
    if (round % 10 == 0) bytes.insert(random() % bytes.size(), "\x1a");
    expect_read_as_by_the_general_rule(bytes, round);
  }
}

// Items that run across the end of a block, with each byte that means
// something to the scan on either side of the boundary and the end of the
// file there: the buffer does not hold such an item to its end, so it is left
// to the general rule, which goes on from the run already looked at; both
// must give what the general rule gives from the first byte on.
TEST(TableReadingShortcutTest, ItemsAcrossTheEndOfABlockAreReadAsByTheGeneralRule) {
  const std::string near_the_end[] = {
      " ", "\t", ",", "\"", "\r", "\n", "\r\n", std::string(1, '\0'), "\x1a", "  ", "a", ", ",
  };
  std::mt19937 random(2412);
  const auto letters = [&random](std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
      text += static_cast<char>(random() % 5 == 0 ? ' ' : 'a' + random() % 26);
    }
    return text;
  };
  for (int round = 0; round < 3000; ++round) {
    // The item begins up to 300 bytes before the end of the first or the
    // second block and its run reaches it, or stops a few bytes short of it.
    const std::size_t boundary = round % 2 == 0 ? 512 : 1024;
    const std::size_t before = 1 + random() % 300;
    const std::size_t short_of_it =
        random() % 3 == 0 ? random() % std::min<std::size_t>(before, 4) : 0;
    std::string bytes = letters(boundary - before - 2) + "\r\n";
    bytes += static_cast<char>('A' + random() % 26);
    bytes += letters(before - 1 - short_of_it);
    for (std::uint32_t i = random() % 3; i > 0; --i) {
      bytes += near_the_end[random() % std::size(near_the_end)];
    }
    if (round % 7 != 0) {  // else the file ends there
      bytes += letters(random() % (round % 3 == 0 ? 300 : 40));
      bytes += near_the_end[random() % std::size(near_the_end)];
      bytes += "next,item\r\n";
      if (round % 5 == 0) bytes += letters(600) + "\r\n";
    }
    expect_read_as_by_the_general_rule(bytes, round);
    if (testing::Test::HasFailure()) return;
  }
}

// An item longer than the work area is gathered in string values; when the
// gathered text is the value itself it is handed back, so that the store needs
// room for the item once beside the last part gathered, not for a copy. In a
// store of 1150 bytes, gathering 600 bytes needs 1110 at most (the 510
// gathered before and the 600 made of them and the rest); a copy of the value
// beside them would need about 1200.
TEST(TableReadingGatheredTest, AGatheredTextThatIsTheValueIsHandedBack) {
  const std::string a599(599, 'a');
  const struct {
    std::string bytes;
    Items items;
    ErrorNumber error;
  } cases[] = {
      {a599 + "a\r\nz", {a599 + "a", "z"}, 0},
      // The value is a part of the gathered text: it is a copy, for which there is no room.
      {a599 + " \r\nz", {}, error::kOutOfStringSpace},
      {"\"" + a599 + "\"\r\nz", {}, error::kOutOfStringSpace},
      // With room for the copy, both read as the rule says.
      {a599 + "  \r\n", {a599}, 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SimulatedMachine machine;
    const std::size_t store_size = i + 1 < std::size(cases) ? 1150 : 1300;
    const ReadOutcome outcome = read_outcome(machine, store_size, cases[i].bytes);
    EXPECT_EQ(outcome.items, cases[i].items) << "case " << i;
    EXPECT_EQ(outcome.error, cases[i].error) << "case " << i;
  }
}

TEST_F(TableReadingTest, BlanksAfterTheLastLineLeaveNoItem) {
  machine.add_file(kTable, "x\r\n   ");
  files.open_file(kTable, ChannelMode::input, 1);
  EXPECT_EQ(files.read_item(1).view(), "x");
  EXPECT_EQ(files.end_of_file(1), 0);
  EXPECT_EQ(error_of([&] { (void)files.read_item(1); }), error::kInputPastEndOfFile);
  EXPECT_EQ(files.end_of_file(1), -1);
  EXPECT_EQ(error_of([&] { (void)files.read_item(1); }), error::kInputPastEndOfFile);
}

TEST_F(TableReadingTest, TheFileIsReadInBlocksUntilItsEndIsSeen) {
  std::string bytes;
  while (bytes.size() < 1300) bytes += "line\r\n";
  const std::size_t lines = bytes.size() / 6;
  const Items items = items_of(bytes);
  EXPECT_EQ(items.size(), lines);
  // Three blocks with data, one that delivers nothing; nothing after it.
  EXPECT_EQ(machine.count(SimulatedCall::read, kTable), 4U);
  for (const LoggedCall& call : machine.calls()) {
    if (call.call == SimulatedCall::read) {
      EXPECT_EQ(call.size, 512U);
    }
  }
}

TEST_F(TableReadingTest, NothingAfterACtrlZIsRead) {
  const Items items = items_of("ab\r\n\x1a" + std::string(2000, 'x'));
  EXPECT_EQ(items, Items{"ab"});
  EXPECT_EQ(machine.count(SimulatedCall::read, kTable), 1U);
}

TEST_F(TableReadingTest, OnACharacterDeviceCtrlZIsAByteAndBytesComeOneByOne) {
  machine.add_device("C:\\DEV", device_info::kCharacterDevice, "a\x1a b\r\nc");
  files.open_file("C:\\DEV", ChannelMode::input, 1);
  EXPECT_EQ(files.read_item(1).view(), "a\x1a b");
  EXPECT_EQ(files.read_item(1).view(), "c");
  EXPECT_EQ(files.end_of_file(1), -1);
  for (const LoggedCall& call : machine.calls()) {
    if (call.call == SimulatedCall::read) {
      EXPECT_EQ(call.size, 1U);
    }
  }
}

TEST_F(TableReadingTest, ChannelsThatCannotBeReadAreRefused) {
  machine.add_file(kTable, "x\r\n");
  files.open_file(kTable, ChannelMode::input, 1);
  files.open_file("OUT", ChannelMode::output, 2);
  const struct {
    std::function<void()> step;
    ErrorNumber error;
  } cases[] = {
      {[&] { (void)files.end_of_file(3); }, error::kBadFileNameOrNumber},
      {[&] { (void)files.end_of_file(0); }, error::kBadFileNameOrNumber},
      {[&] { (void)files.end_of_file(2); }, error::kBadFileMode},
      {[&] { (void)files.read_item(0); }, error::kBadFileNameOrNumber},
      {[&] { (void)files.read_item(256); }, error::kBadFileNameOrNumber},
      {[&] { (void)files.read_item(3); }, error::kBadFileNameOrNumber},
      {[&] { (void)files.read_item(2); }, error::kInputPastEndOfFile},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.step), c.error);
  EXPECT_EQ(files.read_item(1).view(), "x");
  EXPECT_EQ(error_of([&] { (void)files.read_item(1); }), error::kInputPastEndOfFile);
}

TEST_F(TableReadingTest, ARefusedBlockReadRaisesItsErrorAndLeavesTheChannelAsItWas) {
  install_critical_error_handler();
  machine.add_file(kTable, "x\r\n");
  machine.add_device("C:\\DEV", device_info::kCharacterDevice, "y\r\n");
  const struct {
    std::string_view path;
    SimulatedFault fault;
    ErrorNumber error;
    DosVersion version{3, 30};
  } cases[] = {
      {kTable,
       {.call = SimulatedCall::read, .error = 5, .extended_error = 32},
       error::kPermissionDenied},
      {kTable,
       {.call = SimulatedCall::read, .error = 5, .extended_error = 33},
       error::kPermissionDenied},
      {kTable,
       {.call = SimulatedCall::read, .error = 5, .extended_error = 32},
       error::kPathFileAccessError,
       {2, 11}},
      {kTable, {.call = SimulatedCall::read, .error = 6}, error::kPathFileAccessError},
      {"C:\\DEV",
       {.call = SimulatedCall::read, .error = 5, .extended_error = 32},
       error::kDeviceIoError},
      {kTable,
       {.call = SimulatedCall::read, .critical = CriticalError{critical_error::kNotReady}},
       error::kDiskNotReady},
  };
  for (const auto& c : cases) {
    machine.set_version(c.version);
    files.open_file(c.path, ChannelMode::input, 1);
    machine.inject(c.fault);
    EXPECT_EQ(error_of([&] { (void)files.end_of_file(1); }), c.error) << c.path;
    machine.inject(c.fault);
    EXPECT_EQ(error_of([&] { (void)files.read_item(1); }), c.error) << c.path;
    EXPECT_EQ(files.end_of_file(1), 0);
    EXPECT_FALSE(files.read_item(1).view().empty());
    files.close_files({1});
  }
}

TEST_F(TableReadingTest, ARawTextLongerThanAStringValueCanHoldIsRefused) {
  // A store large enough that only the length of the text can refuse it.
  StringStore large(200000);
  Files reader(machine, large);
  const std::string longest(32766, 'a');  // and the terminating NUL makes 32767
  EXPECT_EQ(items_of(longest + "\r\n", reader), Items{longest});
  EXPECT_EQ(error_of([&] { (void)items_of(longest + "a\r\n", reader); }),
            error::kIllegalFunctionCall);
  EXPECT_EQ(large.live_bytes(), 0U);
}

TEST_F(TableReadingTest, AnItemTheStoreCannotHoldIsOutOfStringSpace) {
  StringStore small(1000);
  Files reader(machine, small);
  EXPECT_EQ(error_of([&] { (void)items_of(std::string(600, 'a') + "\r\n", reader); }),
            error::kOutOfStringSpace);
  EXPECT_EQ(small.live_bytes(), 0U);
  EXPECT_EQ(small.intermediates(), 0);
}

}  // namespace
}  // namespace routecut

#include "console/redirected_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "testing/recording_dos.h"

namespace routecut {
namespace {

std::string random_text(std::mt19937& random, std::size_t length) {
  std::string text(length, ' ');
  // Mostly ordinary bytes; now and then a control byte, a line end among them.
  std::generate(text.begin(), text.end(), [&] {
    return random() % 8 == 0 ? static_cast<char>(random() % 32)
                             : static_cast<char>(' ' + random() % 200);
  });
  return text;
}

// write_line's short way, for a line without line ends of up to 32 bytes
// written with its line end in one write, gives what the general rule gives:
// the text as write shows it, then a line end. Lines of every length around
// the limit, some with a CR or an LF, after text that leaves the column
// anywhere.
TEST(RedirectedOutputTest, WriteLineGivesTheBytesAndColumnOfWriteThenNewLine) {
  std::mt19937 random(2024);
  for (int round = 0; round < 20000; ++round) {
    const std::size_t length = random() % 2 == 0 ? random() % 40 : random() % 300;
    const std::string before = random_text(random, random() % 12);
    std::string text = random_text(random, length);
    if (length > 0 && random() % 4 == 0) text[random() % length] = random() % 2 == 0 ? '\r' : '\n';
    RecordingDos shortened;
    RedirectedOutput short_way(shortened);
    short_way.write(before);
    short_way.write_line(text);
    RecordingDos general;
    RedirectedOutput general_way(general);
    general_way.write(before);
    general_way.write(text);
    general_way.new_line();
    ASSERT_EQ(shortened.standard_output, general.standard_output) << "length " << length;
    ASSERT_EQ(short_way.used_columns(), general_way.used_columns()) << "length " << length;
  }
}

}  // namespace
}  // namespace routecut

#include "driver/driver.h"

#include <compare>
#include <string_view>

#include "console/console.h"
#include "console/prompt.h"
#include "driver/checked_arithmetic.h"
#include "driver/reduce_item.h"
#include "errors/break_check.h"
#include "errors/stops.h"
#include "files/files.h"
#include "strings/string_operations.h"

namespace routecut {
namespace {

constexpr const char* kFirstNotice = "The input file will be renameed to *.TX_";
constexpr const char* kSecondNotice = "The input file name must be in 8.3 Dos format.";
constexpr const char* kPrompt = "The bgp table file specification = ";
constexpr const char* kBackupSuffix = ".TX_";
constexpr std::int16_t kSuffixLength = 4;

constexpr std::int16_t kBackupFile = 1;
constexpr std::int16_t kPrefixList = 2;

// The return point of each step's call: where a failure in it is reported.
namespace point {
constexpr std::uint16_t kCloseAtStart = 0x0021;
constexpr std::uint16_t kFirstNotice = 0x0036;
constexpr std::uint16_t kSecondNotice = 0x004B;
constexpr std::uint16_t kAsk = 0x0063;
constexpr std::uint16_t kBackupName = 0x008E;
constexpr std::uint16_t kRename = 0x00A3;
constexpr std::uint16_t kOpenBackup = 0x00BD;
constexpr std::uint16_t kOpenPrefixList = 0x00D7;
constexpr std::uint16_t kEndTest = 0x00EF;
constexpr std::uint16_t kReadItem = 0x0108;
constexpr std::uint16_t kReduce = 0x0112;
constexpr std::uint16_t kWriteLine = 0x0135;
constexpr std::uint16_t kShowLine = 0x0147;
constexpr std::uint16_t kCloseBackup = 0x0160;
constexpr std::uint16_t kClosePrefixList = 0x0179;
constexpr std::uint16_t kStop = 0x0183;
}  // namespace point

}  // namespace

Driver::Driver(StringStore& store, Files& files, Console& console, Prompt& prompt, StopState& state)
    : files_(files),
      console_(console),
      prompt_(prompt),
      state_(state),
      file_specification_(store),
      backup_name_(store),
      current_item_(store) {}

void Driver::begin_step(std::uint16_t return_point) {
  state_.current_step.offset = return_point;
  check_break();
}

void Driver::run() {
  state_.current_step.offset = point::kCloseAtStart;
  files_.close_files({});
  begin_step(point::kFirstNotice);
  console_.show_line(kFirstNotice);
  begin_step(point::kSecondNotice);
  console_.show_line(kSecondNotice);
  begin_step(point::kAsk);
  string_assign(file_specification_, prompt_.ask(kPrompt));
  begin_step(point::kBackupName);
  derive_backup_name();
  begin_step(point::kRename);
  files_.rename_file(file_specification_, backup_name_);
  begin_step(point::kOpenBackup);
  files_.open_file(backup_name_, ChannelMode::input, kBackupFile);
  begin_step(point::kOpenPrefixList);
  files_.open_file(file_specification_, ChannelMode::output, kPrefixList);
  for (;;) {
    begin_step(point::kEndTest);
    if (files_.end_of_file(kBackupFile) != 0) break;
    begin_step(point::kReadItem);
    string_assign(current_item_, files_.read_item(kBackupFile));
    begin_step(point::kReduce);
    // Nothing makes a string value until the next item is read, so the
    // reduced item's text stays where it is for both steps that follow.
    const std::string_view result = reduce_item(current_item_);
    begin_step(point::kWriteLine);
    if (std::is_neq(string_compare(result, ""))) files_.write_line(kPrefixList, result);
    begin_step(point::kShowLine);
    console_.show_line(result);
  }
  begin_step(point::kCloseBackup);
  files_.close_files({kBackupFile});
  begin_step(point::kClosePrefixList);
  files_.close_files({kPrefixList});
  begin_step(point::kStop);
  stop_program();
}

// The backup name is the reply less its last four characters, whatever they
// are, followed by ".TX_"; a reply shorter than four characters is refused
// by string_left.
void Driver::derive_backup_name() {
  const std::int16_t kept = subtract_16(string_length(file_specification_), kSuffixLength);
  string_assign(backup_name_, string_concat(string_left(file_specification_, kept), kBackupSuffix));
}

}  // namespace routecut

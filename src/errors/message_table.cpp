/*
 * Keeps the program's message texts in one constant table and finds them by family and number.
 * message_text reports a missing entry as an empty view, and error_text builds on that to put the
 * unprintable-error text in its place. Nothing is copied: the views point at string literals,
 * which last as long as the program.
 */
#include "errors/message_table.h"

#include <algorithm>
#include <array>

namespace routecut {
namespace {

// The family and the number together form the key, so a number may appear again in another family.
struct Message {
  MessageFamily family;
  std::uint8_t number;
  std::string_view text;  // cppcheck-suppress unusedStructMember ; read through the table
};

constexpr auto kRun = MessageFamily::run_time_error;
constexpr auto kConsole = MessageFamily::console;
constexpr auto kStartup = MessageFamily::startup;

// The entries are not sorted by number (1 comes after 255), so a lookup has to scan them. The
// array's size is deduced from the list, and a new entry needs no count changed. If a family and
// number were listed twice, the earlier entry would win. Blanks at the ends of texts such as " in
// " are part of the text that is returned.
constexpr std::array kMessages = {
    // Run-time errors that the program's steps can meet.
    Message{kRun, 5, "Illegal function call"},
    Message{kRun, 6, "Overflow"},
    Message{kRun, 7, "Out of memory"},
    Message{kRun, 11, "Division by zero"},
    Message{kRun, 14, "Out of string space"},
    Message{kRun, 16, "String formula too complex"},
    Message{kRun, 24, "Device timeout"},
    Message{kRun, 25, "Device fault"},
    Message{kRun, 27, "Out of paper"},
    Message{kRun, 52, "Bad file name or number"},
    Message{kRun, 53, "File not found"},
    Message{kRun, 54, "Bad file mode"},
    Message{kRun, 55, "File already open"},
    Message{kRun, 57, "Device I/O error"},
    Message{kRun, 58, "File already exists"},
    Message{kRun, 61, "Disk full"},
    Message{kRun, 62, "Input past end of file"},
    Message{kRun, 63, "Bad record number"},
    Message{kRun, 64, "Bad file name"},
    Message{kRun, 67, "Too many files"},
    Message{kRun, 68, "Device unavailable"},
    Message{kRun, 70, "Permission denied"},
    Message{kRun, 71, "Disk not ready"},
    Message{kRun, 72, "Disk-media error"},
    Message{kRun, 74, "Rename across disks"},
    Message{kRun, 75, "Path/File access error"},
    Message{kRun, 76, "Path not found"},
    Message{kRun, 255, "Unprintable error"},
    // Failures that none of the program's steps can meet.
    Message{kRun, 1, "Internal error"},
    Message{kRun, 2, "Syntax error"},
    Message{kRun, 3, "Return without call"},
    Message{kRun, 4, "Out of data"},
    Message{kRun, 8, "Label not defined"},
    Message{kRun, 9, "Subscript out of range"},
    Message{kRun, 10, "Duplicate definition"},
    Message{kRun, 13, "Type mismatch"},
    Message{kRun, 19, "No resume"},
    Message{kRun, 20, "Resume without error"},
    Message{kRun, 50, "Field overflow"},
    Message{kRun, 56, "Field statement active"},
    Message{kRun, 59, "Bad record length"},
    Message{kRun, 69, "Communication-buffer overflow"},
    Message{kRun, 73, "Feature unavailable"},
    Message{kRun, 80, "Stack overflow"},
    // Texts of the console.
    Message{kConsole, console_text::kIn, " in "},
    Message{kConsole, console_text::kLine, "line "},
    Message{kConsole, console_text::kNoLineNumberIn, "No line number in "},
    Message{kConsole, console_text::kModule, "module "},
    Message{kConsole, console_text::kAtAddress, " at address "},
    Message{kConsole, console_text::kBreak, "*Break*"},
    Message{kConsole, console_text::kHitAnyKey, "Hit any key to return to system"},
    Message{kConsole, console_text::kRedoFromStart, "Redo from start"},
    // Texts of start-up.
    Message{kStartup, startup_text::kRunTimeError, "run-time error "},
    Message{kStartup, startup_text::kR6004, "R6004"},
    Message{kStartup, startup_text::kDosRequired, "- DOS 2.10 or later required"},
    Message{kStartup, startup_text::kOutOfMemory, "Out of memory"},
};

}  // namespace

// Both parts of the key must match: "Out of memory" stands in the table twice, as run-time error 7
// and as a start-up text, and the family tells them apart.
std::string_view message_text(MessageFamily family, std::uint8_t number) {
  const auto* found = std::find_if(kMessages.begin(), kMessages.end(), [&](const Message& m) {
    return m.family == family && m.number == number;
  });
  // The end iterator must not be dereferenced, hence the test before the text is read.
  return found == kMessages.end() ? std::string_view{} : found->text;
}

// Number 12, for example, has no entry, so its first lookup comes back empty and the second gives
// the text of kUnprintableError. An entry with an empty text would be treated as missing in the
// same way.
std::string_view error_text(ErrorNumber number) {
  const std::string_view text = message_text(MessageFamily::run_time_error, number);
  return text.empty() ? message_text(MessageFamily::run_time_error, error::kUnprintableError)
                      : text;
}

}  // namespace routecut

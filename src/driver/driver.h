// The program's main sequence: the notice lines, the question for the table
// file, the backup name, the rename, and one pass per item of the backup
// file that reduces it, writes it to the prefix list and shows it.
#pragma once

#include <cstdint>

#include "strings/string_value.h"

namespace routecut {

class Console;
class Files;
class Prompt;
struct StopState;

class Driver {
 public:
  Driver(StringStore& store, Files& files, Console& console, Prompt& prompt, StopState& state);

  // Runs the main sequence to its end; never returns (it ends in stop_program
  // or a run-time error).
  [[noreturn]] void run();

 private:
  void begin_step(std::uint16_t return_point);
  void derive_backup_name();

  Files& files_;
  Console& console_;
  Prompt& prompt_;
  StopState& state_;

  StringVariable file_specification_;
  StringVariable backup_name_;
  StringVariable current_item_;
};

}  // namespace routecut

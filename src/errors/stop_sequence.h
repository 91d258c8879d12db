// The stop sequence: the one place where every stop of the program is
// handled. It writes the stop report or "*Break*", closes every channel
// still open, shows the key prompt when the console is used, and gives the
// exit code.
//
// A host that runs out of memory or of another resource (a failed
// allocation, a thread or a system object it cannot make) stops the run as
// run-time error 7, "Out of memory", like any other run-time error.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string_view>

#include "errors/run_time_error.h"
#include "errors/stops.h"

namespace routecut {

class Dos;
class Keyboard;

// Whether standard input and standard output were the console at start-up.
struct ConsoleTests {
  bool input_is_console = false;
  bool output_is_console = false;
};

class StopSequence {
 public:
  // The console tests are read when the run stops: a stop before they are
  // made finds neither handle the console.
  StopSequence(Dos& dos, StopState& state, const ConsoleTests& tests, Keyboard* keyboard,
               std::function<void()> close_all_channels);

  // Runs the program's steps up to their stop and then the stop sequence;
  // returns the exit code.
  std::uint8_t run(const std::function<void()>& steps);

 private:
  void report(ErrorNumber number);
  void write_break();
  void close_channels();
  void key_prompt();
  void write(std::string_view text);
  void line_end();
  void write_hex(std::uint16_t value);

  Dos& dos_;
  StopState& state_;
  const ConsoleTests& tests_;
  Keyboard* keyboard_;
  std::function<void()> close_all_channels_;
};

// Whether the exception is a failure of the host's resources.
[[nodiscard]] bool is_resource_failure(const std::exception_ptr& failure);

}  // namespace routecut

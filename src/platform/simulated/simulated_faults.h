// The calls of the simulated machine, the log of them, and the faults a test
// asks for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace routecut {

enum class SimulatedCall : std::uint8_t {
  version,
  current_drive,
  drive_free_space,
  current_directory,
  rename,
  create,
  open,
  read,
  write,
  seek_end,
  close,
  device_information,
  set_raw_mode,
  extended_error,
  reset_disk,
  direct_console_output,
};

// One call as the machine saw it.
struct LoggedCall {
  SimulatedCall call{};
  DosHandle handle = 0;     // for the calls on a handle
  std::string path;         // the path asked for, or the file of the handle ("CON" for the console)
  std::size_t size = 0;     // the bytes asked for (read) or given (write)
  std::uint16_t error = 0;  // the error code returned; 0 for success
  bool critical = false;    // the call met a critical error
  std::uint16_t value = 0;  // the value returned on success: a handle, a count
};

// A fault to deliver on one call. Designated initialisers read well here:
//   machine.inject({.call = SimulatedCall::read, .error = 5, .extended_error = 32});
struct SimulatedFault {
  SimulatedCall call{};
  std::string path{};                // only calls on this path (or on a handle of it); empty: any
  int skip = 0;                      // matching calls that go through before the one that fails
  std::uint16_t error = 0;           // the error code the failing call returns
  std::uint16_t extended_error = 0;  // what extended_error() reports; 0: the same as error
  std::optional<CriticalError> critical{};  // deliver this to the critical-error handler instead
  // A write that succeeds but takes only this many bytes, as on a full disk
  // or a device out of room; error and critical are then left unset.
  std::optional<std::size_t> taken{};
};

// The faults still waiting, each delivered once, in the order injected.
class SimulatedFaults {
 public:
  void inject(SimulatedFault fault) { waiting_.push_back(std::move(fault)); }
  // The fault this call meets, if any; counts the call against the skips.
  std::optional<SimulatedFault> take(SimulatedCall call, std::string_view path);
  [[nodiscard]] bool empty() const { return waiting_.empty(); }

 private:
  std::vector<SimulatedFault> waiting_;
};

}  // namespace routecut

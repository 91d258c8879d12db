#include "startup/startup.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "console/console.h"
#include "console/line_editor.h"
#include "console/prompt.h"
#include "driver/driver.h"
#include "errors/break_check.h"
#include "errors/critical_errors.h"
#include "errors/key_interception.h"
#include "errors/message_table.h"
#include "errors/stop_sequence.h"
#include "files/files.h"
#include "platform/dos.h"
#include "strings/string_store.h"

namespace routecut {
namespace {

// The data region holds at most 64 KiB; the fixed data and the stack take
// this much of it, the string store the rest.
constexpr std::uint32_t kFullDataRegion = 65536;
constexpr std::uint32_t kFixedDataAndStack = kFullDataRegion - kFullStringStoreBytes;
constexpr std::uint32_t kSmallestStore = 6;

constexpr std::uint16_t kConsoleBits = device_info::kConsoleInput | device_info::kConsoleOutput;

bool is_console(Dos& dos, DosHandle handle) {
  const DosResult info = dos.device_information(handle);
  return !info.failed() && (info.value & device_info::kCharacterDevice) != 0 &&
         (info.value & kConsoleBits) != 0;
}

void write_text(Dos& dos, std::uint8_t startup_text_number) {
  write_direct(dos, message_text(MessageFamily::startup, startup_text_number));
}

// Versions before 2.10 cannot run the program.
std::optional<std::uint8_t> refuse_old_version(Dos& dos) {
  const DosVersion version = dos.version();
  if (version.major < 2) return std::uint8_t{0};
  if (version.major == 2 && version.minor < 10) {
    write_direct(dos, "\r\n");
    write_text(dos, startup_text::kRunTimeError);
    write_text(dos, startup_text::kR6004);
    write_direct(dos, "\r\n");
    write_text(dos, startup_text::kDosRequired);
    return std::uint8_t{255};
  }
  return std::nullopt;
}

}  // namespace

std::uint8_t run_program(Machine machine) {
  Dos& dos = machine.dos;
  if (std::optional<std::uint8_t> refused = refuse_old_version(dos)) return *refused;

  const std::uint32_t region = std::min(dos.granted_memory(), kFullDataRegion);
  CriticalErrorHandler previous_handler = dos.exchange_critical_error_handler(
      [&dos](const CriticalError& failure) { handle_critical_error(dos, failure); });
  ControlKeyInterception interception(keyboard_control(), dos.network_installed());
  const ConsoleTests tests{is_console(dos, kStandardInput), is_console(dos, kStandardOutput)};
  const bool break_checking = dos.break_checking();
  dos.set_break_checking(false);

  std::uint8_t exit_code = 0;
  if (region < kFixedDataAndStack + kSmallestStore) {
    write_text(dos, startup_text::kOutOfMemory);
  } else {
    StringStore store(region - kFixedDataAndStack);
    Files files(dos, store);
    Console console(dos, machine.display, machine.printer, !tests.output_is_console);
    LineEditor editor(dos, console, machine.keyboard, !tests.input_is_console);
    Prompt prompt(store, console, editor);
    StopState state;
    Driver driver(store, files, console, prompt, state);
    keyboard_control().use_keyboard(machine.keyboard, &interception);
    if (machine.deliver_signals) machine.deliver_signals(&interception);
    StopSequence stops(dos, state, tests, machine.keyboard, [&files] { files.close_files({}); });
    // What the screen holds is shown before any stop text is written.
    exit_code = stops.run([&driver, &console] {
      try {
        driver.run();
      } catch (...) {
        console.flush();
        throw;
      }
    });
  }

  // exit_program: everything taken from the system goes back.
  if (machine.deliver_signals) machine.deliver_signals(nullptr);
  keyboard_control().detach();
  dos.set_break_checking(break_checking);
  dos.exchange_critical_error_handler(std::move(previous_handler));
  dos.flush_standard_output();
  return exit_code;
}

}  // namespace routecut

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
#include "errors/stops.h"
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

// Everything the driver works with, made once the store's size is known.
struct Program {
  Program(Machine& machine, std::uint32_t store_bytes, ConsoleTests tests, StopState& state)
      : store(store_bytes),
        files(machine.dos, store),
        console(machine.dos, machine.display, machine.printer, !tests.output_is_console),
        editor(machine.dos, console, machine.keyboard, !tests.input_is_console),
        prompt(store, console, editor),
        driver(store, files, console, prompt, state) {}

  StringStore store;
  Files files;
  Console console;
  LineEditor editor;
  Prompt prompt;
  Driver driver;
};

}  // namespace

std::uint8_t run_program(Machine machine) {
  Dos& dos = machine.dos;
  if (std::optional<std::uint8_t> refused = refuse_old_version(dos)) return *refused;

  const std::uint32_t region = std::min(dos.granted_memory(), kFullDataRegion);
  CriticalErrorHandler previous_handler = dos.exchange_critical_error_handler(
      [&dos](const CriticalError& failure) { handle_critical_error(dos, failure); });
  ControlKeyInterception interception(keyboard_control(), dos.network_installed());

  // From the critical-error handler on, every stop, one met by the console
  // tests included, goes through the stop sequence.
  StopState state;
  ConsoleTests tests;
  std::optional<bool> break_checking;
  std::optional<Program> program;
  StopSequence stops(dos, state, tests, machine.keyboard, [&program] {
    if (program) program->files.close_files({});
  });
  const std::uint8_t exit_code = stops.run([&] {
    tests = {is_console(dos, kStandardInput), is_console(dos, kStandardOutput)};
    break_checking = dos.break_checking();
    dos.set_break_checking(false);
    if (region < kFixedDataAndStack + kSmallestStore) {
      write_text(dos, startup_text::kOutOfMemory);
      stop_program();
    }
    program.emplace(machine, region - kFixedDataAndStack, tests, state);
    // The machine's reports reach the keyboard control state, and only here.
    KeyboardControl& control = keyboard_control();
    control.when_break_requested(machine.on_break_request);
    control.use_keyboard(machine.keyboard, &interception);
    if (machine.keyboard != nullptr) machine.keyboard->report_control_to(&control);
    if (machine.deliver_signals) machine.deliver_signals(&interception, &control);
    // What the screen holds is shown before any stop text is written.
    try {
      program->driver.run();
    } catch (...) {
      program->console.flush();
      throw;
    }
  });

  // exit_program: everything taken from the system goes back.
  if (machine.deliver_signals) machine.deliver_signals(nullptr, &keyboard_control());
  keyboard_control().detach();
  if (break_checking) dos.set_break_checking(*break_checking);
  dos.exchange_critical_error_handler(std::move(previous_handler));
  dos.flush_standard_output();
  return exit_code;
}

}  // namespace routecut

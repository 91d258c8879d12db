/*
 * Reads the console's input records and passes each key press and release, decoded, to the key
 * buffer the program takes its keys from. Taking a key, asking for one, idling and flushing all go
 * through receive(), which moves the console out of its original mode on first use and has
 * read_records() fetch one batch. A Ctrl+C left by the control handler joins the same buffer.
 */
#include "platform/windows/windows_console_keyboard.h"

#include <windows.h>

#include <array>

#include "platform/display.h"
#include "platform/windows/windows_console.h"
#include "platform/windows/windows_console_keys.h"

namespace routecut {
namespace {

constexpr DWORD kIdleMilliseconds = 10;
constexpr std::size_t kRecordsAtOnce = 64;
constexpr WORD kCScan = 0x2E;
// The press of Ctrl+C as a console without processed input reports it.
constexpr KEY_EVENT_RECORD kCtrlCRecord{TRUE, 1, 'C', kCScan, {0x03}, LEFT_CTRL_PRESSED};

}  // namespace

void WindowsConsoleKeyboard::receive(unsigned long wait_milliseconds) {
  if (!console_.has_input()) {
    // Without an input nothing else would wait, and a loop around idle() would keep the processor
    // busy.
    if (wait_milliseconds > 0) Sleep(wait_milliseconds);
    return;
  }
  if (console_.mode() == WindowsConsole::Mode::original) {
    console_.set_mode(WindowsConsole::Mode::quiet);
  }
  read_records(wait_milliseconds);
  // After the keys typed before it, which the console has had longer.
  if (console_.take_handed_ctrl_c()) {
    const ConsoleKey decoded = decode_console_key(kCtrlCRecord);
    keys_.pass(decoded.event, decoded.key);
  }
}

void WindowsConsoleKeyboard::read_records(unsigned long wait_milliseconds) {
  HANDLE input = console_.input();
  if (WaitForSingleObject(input, wait_milliseconds) != WAIT_OBJECT_0) return;
  DWORD waiting = 0;
  // ReadConsoleInputW blocks while there is no record, so it is called only when one is waiting.
  if (GetNumberOfConsoleInputEvents(input, &waiting) == 0 || waiting == 0) return;
  std::array<INPUT_RECORD, kRecordsAtOnce> records{};
  DWORD count = 0;
  if (ReadConsoleInputW(input, records.data(), static_cast<DWORD>(records.size()), &count) == 0) {
    return;
  }
  for (DWORD at = 0; at < count; ++at) {
    if (records[at].EventType != KEY_EVENT) continue;
    KEY_EVENT_RECORD record = records[at].Event.KeyEvent;
    // Some consoles leave the scan code out; the keyboard layout knows it.
    if (record.wVirtualScanCode == 0) {
      record.wVirtualScanCode =
          static_cast<WORD>(MapVirtualKeyW(record.wVirtualKeyCode, MAPVK_VK_TO_VSC));
    }
    const ConsoleKey decoded = decode_console_key(record);
    // A held key may come as one record with a count: 3 gives three presses. A release, or a count
    // of 0, passes once.
    const WORD repeats = record.bKeyDown && record.wRepeatCount > 1 ? record.wRepeatCount : 1;
    for (WORD time = 0; time < repeats; ++time) keys_.pass(decoded.event, decoded.key);
  }
}

std::optional<Key> WindowsConsoleKeyboard::take_key() {
  // The console is asked only when the buffer is empty, so keys already read come first.
  if (keys_.empty()) receive(0);
  return keys_.take();
}

bool WindowsConsoleKeyboard::key_waiting() {
  if (keys_.empty()) receive(0);
  return !keys_.empty();
}

void WindowsConsoleKeyboard::idle() {
  display_.flush();
  receive(kIdleMilliseconds);
}

void WindowsConsoleKeyboard::flush() {
  // Keys still in the console are read before the clearing, or they would turn up after it.
  receive(0);
  keys_.clear();
}

void WindowsConsoleKeyboard::begin_line_input() {
  console_.set_mode(WindowsConsole::Mode::line_input);
}

void WindowsConsoleKeyboard::end_line_input() {
  console_.set_mode(WindowsConsole::Mode::quiet);
}

}  // namespace routecut

/*
 * Takes hold of the console's two handles, changes its input mode and output code page, and puts
 * back what was there. The constructor saves both originals before anything is changed, set_mode()
 * works from the saved mode, and note_cursor_change() adds the cursor to what is saved. restore(),
 * which the destructor also calls, gives it all back once. The mode and the two flags that the
 * control handler's thread may touch are atomic.
 */
#include "platform/windows/windows_console.h"

#include <windows.h>

#include "platform/windows/windows_text.h"

namespace routecut {

bool is_console(void* handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

namespace {

HANDLE open_console(const wchar_t* name) {
  HANDLE handle =
      CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, 0, nullptr);
  // A failed open gives INVALID_HANDLE_VALUE, which becomes null here, so the callers have one
  // value to test for.
  return is_console(handle) ? handle : nullptr;
}

}  // namespace

WindowsConsole::WindowsConsole() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (is_console(input)) {
    input_ = input;
  } else {
    input_ = owned_input_ = open_console(L"CONIN$");
  }
  if (is_console(output)) {
    output_ = output;
  } else {
    output_ = owned_output_ = open_console(L"CONOUT$");
  }
  if (input_ != nullptr && GetConsoleMode(input_, &original_mode_) != 0) have_mode_ = true;
  if (output_ != nullptr) {
    // Bytes written to the console are the PC's character set.
    original_code_page_ = GetConsoleOutputCP();
    SetConsoleOutputCP(kPcCodePage);
  }
}

WindowsConsole::~WindowsConsole() {
  restore();
  if (owned_input_ != nullptr) CloseHandle(owned_input_);
  if (owned_output_ != nullptr) CloseHandle(owned_output_);
}

void WindowsConsole::set_mode(Mode mode) {
  if (!have_mode_ || mode == mode_.load()) return;
  // Each mode is built from the original one, not the current one, so flags outside these few stay
  // as they were found.
  DWORD changed = original_mode_;
  if (mode != Mode::original) {
    changed &= ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT |
                                   ENABLE_WINDOW_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
    changed |= ENABLE_PROCESSED_INPUT;
    if (mode == Mode::line_input) changed &= ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT);
  }
  if (SetConsoleMode(input_, changed) != 0) mode_ = mode;
}

bool WindowsConsole::hand_over_ctrl_c() {
  if (mode_.load() != Mode::line_input) return false;
  handed_ctrl_c_.store(true);
  return true;
}

void WindowsConsole::note_cursor_change() {
  // Only the first successful call saves the shape; a later one would take the program's own for
  // the original.
  if (cursor_changed_ || output_ == nullptr) return;
  CONSOLE_CURSOR_INFO info{};
  if (GetConsoleCursorInfo(output_, &info) == 0) return;
  original_cursor_size_ = info.dwSize;
  original_cursor_visible_ = info.bVisible;
  cursor_changed_ = true;
}

void WindowsConsole::restore() {
  // The exchange lets one caller through, even when the destructor and the control handler arrive
  // together.
  if (restored_.exchange(true)) return;
  if (have_mode_) SetConsoleMode(input_, original_mode_);
  if (output_ != nullptr) {
    if (cursor_changed_) {
      const CONSOLE_CURSOR_INFO info{original_cursor_size_, original_cursor_visible_};
      SetConsoleCursorInfo(output_, &info);
    }
    if (original_code_page_ != 0) SetConsoleOutputCP(original_code_page_);
  }
}

}  // namespace routecut

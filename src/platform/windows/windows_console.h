// The console the program runs in: its input and its screen buffer, its
// modes, and everything the program changed in them, given back by restore().
//
// The screen is standard output when that is a console, and otherwise the
// console's own screen buffer (CONOUT$); keys come from standard input when
// that is a console, and otherwise from the console's input (CONIN$). Either
// may be missing when the process has no console.
//
// Modes: once the keyboard is first used, the console stops echoing and
// hands over every key at once, but Ctrl+C still acts as a signal (quiet
// mode). While the line editor runs, Ctrl+C reaches the program as a key as
// well (line input mode). Output is shown in the PC's character set.
//
// A console may still make that Ctrl+C a control event (Wine's console does,
// from the terminal's interrupt key): the control handler then hands it over
// here, and the keyboard takes it as the key it is.
#pragma once

#include <atomic>
#include <cstdint>

namespace routecut {

// Whether a handle is one of a console's (its input or a screen buffer).
[[nodiscard]] bool is_console(void* handle);

class WindowsConsole {
 public:
  WindowsConsole();
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;
  ~WindowsConsole();

  [[nodiscard]] bool has_input() const { return input_ != nullptr; }
  [[nodiscard]] bool has_output() const { return output_ != nullptr; }
  [[nodiscard]] void* input() const { return input_; }
  [[nodiscard]] void* output() const { return output_; }

  enum class Mode : std::uint8_t { original, quiet, line_input };
  void set_mode(Mode mode);
  // Also on the control handler's thread.
  [[nodiscard]] Mode mode() const { return mode_.load(); }

  // A Ctrl+C event in line input mode is kept as a typed Ctrl+C, and true is
  // returned; in the other modes it is a control event, and false. Called on
  // the control handler's thread.
  bool hand_over_ctrl_c();
  // Whether a Ctrl+C was handed over since the last call.
  [[nodiscard]] bool take_handed_ctrl_c() { return handed_ctrl_c_.exchange(false); }

  // The cursor's shape is about to change: the original one is kept to give back.
  void note_cursor_change();

  // Gives the console its input mode, code page and cursor back. Safe to
  // call more than once, and from the control handler's thread.
  void restore();

 private:
  void* input_ = nullptr;
  void* output_ = nullptr;
  void* owned_input_ = nullptr;
  void* owned_output_ = nullptr;
  unsigned long original_mode_ = 0;
  bool have_mode_ = false;
  unsigned original_code_page_ = 0;
  unsigned long original_cursor_size_ = 0;
  int original_cursor_visible_ = 0;
  bool cursor_changed_ = false;
  std::atomic<Mode> mode_{Mode::original};
  std::atomic<bool> handed_ctrl_c_{false};
  std::atomic<bool> restored_{false};
};

}  // namespace routecut

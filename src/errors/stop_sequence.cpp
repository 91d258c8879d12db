#include "errors/stop_sequence.h"

#include <new>
#include <system_error>
#include <utility>

#include "errors/message_table.h"
#include "platform/dos.h"
#include "platform/keyboard.h"

namespace routecut {
namespace {

// The short pause before the key wait: a fixed idle loop, not a timed delay.
void idle_loop() {
  volatile int steps = 0;
  for (int outer = 0; outer < 200; ++outer) {
    for (int inner = 0; inner < 1000; ++inner) steps = steps + 1;
  }
}

// The run-time error that the failure being handled stands for. Anything
// that is neither a run-time error nor a resource failure is a fault of the
// program and goes on.
ErrorNumber error_number_of_failure() {
  try {
    throw;
  } catch (const RunTimeError& failure) {
    return failure.number();
  } catch (...) {
    if (!is_resource_failure(std::current_exception())) throw;
    return error::kOutOfMemory;
  }
}

}  // namespace

bool is_resource_failure(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return true;
  } catch (const std::system_error&) {
    return true;
  } catch (...) {
    return false;
  }
}

StopSequence::StopSequence(Dos& dos, StopState& state, const ConsoleTests& tests,
                           Keyboard* keyboard, std::function<void()> close_all_channels)
    : dos_(dos),
      state_(state),
      tests_(tests),
      keyboard_(keyboard),
      close_all_channels_(std::move(close_all_channels)) {}

std::uint8_t StopSequence::run(const std::function<void()>& steps) {
  try {
    steps();
  } catch (const BreakStop&) {
    write_break();
  } catch (const NormalStop&) {
    state_.stop_code = 0;
  } catch (...) {
    report(error_number_of_failure());
  }
  close_channels();
  if (state_.stop_code != 0 && tests_.input_is_console && tests_.output_is_console) key_prompt();
  return state_.exit_code;
}

void StopSequence::report(ErrorNumber number) {
  state_.stop_code = number;
  state_.exit_code = 255;
  line_end();
  write(error_text(number));
  for (std::uint8_t part : {console_text::kIn, console_text::kLine, console_text::kNoLineNumberIn,
                            console_text::kModule}) {
    write(message_text(MessageFamily::console, part));
  }
  write(kModuleName);
  write(message_text(MessageFamily::console, console_text::kAtAddress));
  write_hex(state_.current_step.segment);
  dos_.direct_console_output(':');
  write_hex(state_.current_step.offset);
  line_end();
}

void StopSequence::write_break() {
  if (keyboard_ != nullptr) keyboard_->flush();
  state_.stop_code = kBreakStopCode;
  write(message_text(MessageFamily::console, console_text::kBreak));
}

// A failure while closing is reported like any other; the channel that
// failed is already out of the table, so each channel is closed once.
void StopSequence::close_channels() {
  for (;;) {
    try {
      close_all_channels_();
      return;
    } catch (...) {
      report(error_number_of_failure());
    }
  }
}

void StopSequence::key_prompt() {
  line_end();
  write(message_text(MessageFamily::console, console_text::kHitAnyKey));
  idle_loop();
  if (keyboard_ != nullptr) {
    keyboard_->flush();
    // A keyboard that is gone gives no key: the wait ends.
    while (!keyboard_->take_key() && !keyboard_->closed()) keyboard_->idle();
    keyboard_->flush();
  }
  line_end();
}

void StopSequence::write(std::string_view text) {
  write_direct(dos_, text);
}

void StopSequence::line_end() {
  write("\r\n");
}

void StopSequence::write_hex(std::uint16_t value) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) {
    dos_.direct_console_output(static_cast<std::uint8_t>(kDigits[(value >> shift) & 0xF]));
  }
}

}  // namespace routecut

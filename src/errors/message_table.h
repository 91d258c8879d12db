// Every text the program shows, keyed by a family and a number.
#pragma once

#include <cstdint>
#include <string_view>

#include "errors/run_time_error.h"

namespace routecut {

enum class MessageFamily : std::uint8_t { run_time_error, console, startup };

// Numbers of the console family.
namespace console_text {
inline constexpr std::uint8_t kIn = 1;
inline constexpr std::uint8_t kLine = 2;
inline constexpr std::uint8_t kNoLineNumberIn = 3;
inline constexpr std::uint8_t kModule = 4;
inline constexpr std::uint8_t kAtAddress = 5;
inline constexpr std::uint8_t kBreak = 6;
inline constexpr std::uint8_t kHitAnyKey = 7;
inline constexpr std::uint8_t kRedoFromStart = 8;
}  // namespace console_text

// Numbers of the start-up family.
namespace startup_text {
inline constexpr std::uint8_t kRunTimeError = 1;
inline constexpr std::uint8_t kR6004 = 2;
inline constexpr std::uint8_t kDosRequired = 3;
inline constexpr std::uint8_t kOutOfMemory = 4;
}  // namespace startup_text

// The text of a message; empty when the table has none.
[[nodiscard]] std::string_view message_text(MessageFamily family, std::uint8_t number);

// The text of a run-time error; "Unprintable error" for a number without one.
[[nodiscard]] std::string_view error_text(ErrorNumber number);

}  // namespace routecut

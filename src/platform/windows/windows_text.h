// The PC's character set (code page 437) and Windows' UTF-16, both ways: for
// the names of files and folders, and for the glyphs the console shows.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace routecut {

inline constexpr unsigned kPcCodePage = 437;

// A name in the PC's character set as Windows names it; the name ends at its
// first NUL byte, as the system's own names do.
[[nodiscard]] std::wstring wide_name(std::string_view name);

// A name from Windows in the PC's character set; characters it lacks become '?'.
[[nodiscard]] std::string pc_name(std::wstring_view name);

// The glyphs of the bytes, control bytes included (0x01 is a smiling face);
// byte 0 is a blank.
[[nodiscard]] std::wstring glyphs(std::span<const std::uint8_t> bytes);

// The byte of a typed character; nothing when the character set has none.
[[nodiscard]] std::optional<std::uint8_t> pc_byte(wchar_t character);

}  // namespace routecut

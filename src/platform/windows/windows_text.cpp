/*
 * Converts between code page 437 and UTF-16 through the Windows conversion calls. The string
 * functions return early on empty input, because those calls take a length of zero as an error.
 * Each result buffer is sized before the call.
 */
#include "platform/windows/windows_text.h"

#include <windows.h>

namespace routecut {

std::wstring wide_name(std::string_view name) {
  name = name.substr(0, name.find('\0'));
  if (name.empty()) return {};
  // Each byte of this code page becomes one UTF-16 unit, so the lengths match.
  std::wstring wide(name.size(), L'\0');
  const int count = MultiByteToWideChar(kPcCodePage, 0, name.data(), static_cast<int>(name.size()),
                                        wide.data(), static_cast<int>(wide.size()));
  // A failed conversion reports 0 and yields an empty name, not a run of NULs.
  wide.resize(static_cast<std::size_t>(count > 0 ? count : 0));
  return wide;
}

std::string pc_name(std::wstring_view name) {
  if (name.empty()) return {};
  std::string pc(name.size() * 2, '\0');
  const int count = WideCharToMultiByte(kPcCodePage, 0, name.data(), static_cast<int>(name.size()),
                                        pc.data(), static_cast<int>(pc.size()), "?", nullptr);
  pc.resize(static_cast<std::size_t>(count > 0 ? count : 0));
  return pc;
}

std::wstring glyphs(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {};
  std::wstring wide(bytes.size(), L' ');
  // The flag turns control bytes into pictures: 0x0D becomes the note U+266A instead of a carriage
  // return.
  MultiByteToWideChar(kPcCodePage, MB_USEGLYPHCHARS, reinterpret_cast<const char*>(bytes.data()),
                      static_cast<int>(bytes.size()), wide.data(), static_cast<int>(wide.size()));
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    if (bytes[at] == 0) wide[at] = L' ';
  }
  return wide;
}

std::optional<std::uint8_t> pc_byte(wchar_t character) {
  char byte = 0;
  BOOL lacking = FALSE;
  // Without the flag a lookalike could be chosen, such as A for A with macron; lacking is set when
  // a default character had to stand in.
  const int count = WideCharToMultiByte(kPcCodePage, WC_NO_BEST_FIT_CHARS, &character, 1, &byte, 1,
                                        nullptr, &lacking);
  if (count != 1 || lacking) return std::nullopt;
  return static_cast<std::uint8_t>(byte);
}

}  // namespace routecut

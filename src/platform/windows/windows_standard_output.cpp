/*
 * Gathers output up to 64 KiB before writing it to the handle, or writes at once when the handle
 * is a console. Waiting bytes go out ahead of newer ones, which keeps the order.
 */
#include "platform/windows/windows_standard_output.h"

#include <windows.h>

#include <algorithm>

#include "platform/windows/windows_console.h"

namespace routecut {
namespace {

constexpr std::size_t kBufferBytes = std::size_t{64} * 1024;

}  // namespace

WindowsStandardOutput::WindowsStandardOutput(void* handle)
    : handle_(handle), immediate_(is_console(handle)) {
  buffer_.reserve(kBufferBytes);
}

void WindowsStandardOutput::put(std::span<const std::uint8_t> bytes) {
  if (immediate_) {
    write_out(bytes);
    return;
  }
  // With 60,000 bytes waiting, 10,000 more would pass 65,536, so the older ones go first.
  if (buffer_.size() + bytes.size() > kBufferBytes) flush();
  // The buffer is empty by now, so a large span can bypass it without overtaking anything.
  if (bytes.size() >= kBufferBytes) {
    write_out(bytes);
    return;
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

void WindowsStandardOutput::flush() {
  write_out(buffer_);
  buffer_.clear();
}

void WindowsStandardOutput::write_out(std::span<const std::uint8_t> bytes) const {
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kBufferBytes));
    if (WriteFile(handle_, bytes.data(), size, &written, nullptr) == 0 || written == 0) return;
    bytes = bytes.subspan(written);
  }
}

}  // namespace routecut

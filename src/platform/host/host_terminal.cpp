/*
 * Buffers output, collects raw input and switches the terminal's mode, with the settings read at
 * construction as the base for each mode and for the final restore. Output gathers in buffer_
 * until flush() or lack of room sends it through write_all(), while receive() appends what it
 * reads to input_bytes_, where query_cursor() picks out the terminal's answer. Failures on either
 * side meet in note_loss(), after which receive() no longer reads. Restoring happens once, at the
 * latest in the destructor.
 */
#include "platform/host/host_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/host/host_io.h"
#include "platform/host/host_system_calls.h"

namespace routecut {
namespace {

// How long the terminal may take to report its cursor position.
constexpr std::chrono::milliseconds kCursorReportWait{250};
constexpr std::size_t kReadChunk = 4096;

// Finds ESC [ row ; column R from a position on; removes it from the bytes.
std::optional<CursorPosition> take_cursor_report(std::vector<std::uint8_t>& bytes,
                                                 std::size_t from) {
  // The scan starts over at each call, so a report split between two reads is found once its R has
  // arrived. ESC [ 1 2 ; 4 0 R gives row 12 and column 40, and those eight bytes are erased.
  for (std::size_t start = from; start + 1 < bytes.size(); ++start) {
    if (bytes[start] != 0x1B || bytes[start + 1] != '[') continue;
    int numbers[2] = {0, 0};
    int which = 0;
    bool digits = false;
    for (std::size_t at = start + 2; at < bytes.size(); ++at) {
      const std::uint8_t byte = bytes[at];
      if (byte >= '0' && byte <= '9') {
        numbers[which] = numbers[which] * 10 + (byte - '0');
        digits = true;
      } else if (byte == ';' && which == 0 && digits) {
        which = 1;
        digits = false;
      } else {
        if (byte == 'R' && which == 1 && digits) {
          bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                      bytes.begin() + static_cast<std::ptrdiff_t>(at + 1));
          return CursorPosition{numbers[0], numbers[1]};
        }
        break;
      }
    }
  }
  return std::nullopt;
}

}  // namespace

HostTerminal::HostTerminal() {
  const bool input_is_terminal = host_calls().isatty(STDIN_FILENO) == 1;
  const bool output_is_terminal = host_calls().isatty(STDOUT_FILENO) == 1;
  if (!input_is_terminal || !output_is_terminal) {
    // A failed open leaves -1, which the rest of the class takes as no terminal on that side.
    owned_ = host_calls().open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC, 0);
  }
  input_ = input_is_terminal ? STDIN_FILENO : owned_;
  output_ = output_is_terminal ? STDOUT_FILENO : owned_;
  take_original_mode();
}

HostTerminal::HostTerminal(int input, int output) : input_(input), output_(output) {
  take_original_mode();
}

HostTerminal::~HostTerminal() {
  // Restoring comes before closing because input_ or output_ may be the owned descriptor.
  restore();
  if (owned_ >= 0) host_calls().close(owned_);
}

void HostTerminal::take_original_mode() {
  if (input_ < 0 || host_calls().tcgetattr(input_, &original_) != 0) return;
  have_original_ = true;
  if (original_.c_cc[VERASE] != _POSIX_VDISABLE) erase_ = original_.c_cc[VERASE];
}

void HostTerminal::write_past_buffer(std::string_view bytes) {
  // The held bytes go first to keep the order. With 65,000 bytes held and 1,000 new ones, only 536
  // would fit, so the 65,000 are written and the 1,000 start the empty buffer.
  flush();
  if (bytes.size() <= kOutputBufferSize) {
    std::memcpy(buffer_.data(), bytes.data(), bytes.size());
    used_ = bytes.size();
  } else {
    write_all(bytes.data(), bytes.size());
  }
}

void HostTerminal::flush() {
  write_all(buffer_.data(), used_);
  used_ = 0;
}

void HostTerminal::write_all(const char* bytes, std::size_t size) {
  if (output_ < 0 || size == 0) return;
  const HostIo io = writes_.write(output_, {reinterpret_cast<const std::uint8_t*>(bytes), size});
  if (io.error == EIO) note_loss();
}

void HostTerminal::note_loss() {
  // The exchange lets just the first caller through, whichever thread it is on.
  if (lost_.exchange(true)) return;
  if (ControlRequests* requests = on_loss_.load()) requests->keyboard_lost();
}

void HostTerminal::set_mode(Mode mode) {
  if (!have_original_ || mode == mode_) return;
  // Each mode is built from the original settings, so going from line input to quiet brings ISIG
  // back as it was.
  termios changed = original_;
  if (mode != Mode::original) {
    changed.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    changed.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP);
    // With both at zero a read returns at once with what is there, even if that is nothing.
    changed.c_cc[VMIN] = 0;
    changed.c_cc[VTIME] = 0;
    if (mode == Mode::line_input) changed.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  }
  if (host_calls().tcsetattr(input_, TCSANOW, &changed) == 0) mode_ = mode;
}

void HostTerminal::receive(int wait_milliseconds) {
  pollfd watch{input_, POLLIN, 0};
  // Without input, or with a terminal that is gone, poll only waits.
  const bool watched = input_ >= 0 && !lost();
  if (host_calls().poll(&watch, watched ? 1 : 0, wait_milliseconds) <= 0 || !watched) return;
  if ((watch.revents & POLLIN) != 0) {
    std::uint8_t chunk[kReadChunk];
    const ssize_t count = host_calls().read(input_, chunk, sizeof chunk);
    if (count > 0) {
      input_bytes_.insert(input_bytes_.end(), chunk, chunk + count);
    } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
      // Input that is ready but gives nothing has ended.
      note_loss();
    }
  }
  // Checked after the read, so that bytes sent just before a hang-up are still taken.
  if ((watch.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) note_loss();
}

std::optional<ScreenStart> HostTerminal::size() const {
  winsize window{};
  if (output_ < 0 || host_calls().ioctl(output_, TIOCGWINSZ, &window) != 0) return std::nullopt;
  if (window.ws_row == 0 || window.ws_col == 0) return std::nullopt;
  return ScreenStart{window.ws_row, window.ws_col, {}};
}

std::optional<CursorPosition> HostTerminal::query_cursor() {
  if (!has_input() || !has_output() || !have_original_ || lost()) return std::nullopt;
  // In the original mode the answer could be echoed and held back until a line end.
  if (mode_ == Mode::original) set_mode(Mode::quiet);
  const std::size_t typed_before = input_bytes_.size();
  write("\x1b[6n");
  flush();
  // One fixed deadline bounds the whole wait: a key pressed after 100 ms leaves 150 ms, not a
  // fresh 250.
  const auto deadline = std::chrono::steady_clock::now() + kCursorReportWait;
  for (;;) {
    if (std::optional<CursorPosition> report = take_cursor_report(input_bytes_, typed_before)) {
      return report;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || lost()) return std::nullopt;
    receive(static_cast<int>(left.count()));
  }
}

void HostTerminal::restore() {
  if (restored_.exchange(true)) return;
  // Held output goes first, since it may contain sequences that the resets below must undo.
  flush();
  const std::uint8_t changes = changes_.load(std::memory_order_relaxed);
  // Resetting the scroll region homes the cursor: it is saved and put back.
  constexpr std::string_view kWholeScreen =
      "\x1b"
      "7"
      "\x1b[r"
      "\x1b"
      "8";
  constexpr std::string_view kDefaultShape = "\x1b[0 q";
  constexpr std::string_view kVisible = "\x1b[?25h";
  if (changes & scroll_region) write_all(kWholeScreen.data(), kWholeScreen.size());
  if (changes & cursor_shape) write_all(kDefaultShape.data(), kDefaultShape.size());
  if (changes & cursor_hidden) write_all(kVisible.data(), kVisible.size());
  if (have_original_) host_calls().tcsetattr(input_, TCSANOW, &original_);
}

}  // namespace routecut

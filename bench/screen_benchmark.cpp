// Screen output in console mode through the terminal display, with the
// terminal's bytes going to /dev/null: the program's own share of showing a
// large table in a terminal.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "console/console.h"
#include "platform/host/host_terminal.h"
#include "platform/host/host_terminal_display.h"
#include "testing/recording_dos.h"

namespace routecut {
namespace {

void show_items(benchmark::State& state) {
  const int null_device = ::open("/dev/null", O_WRONLY);
  {
    HostTerminal terminal(-1, null_device);
    HostTerminalDisplay display(terminal);
    RecordingDos dos;
    Console console(dos, &display, nullptr, false);
    const std::string item = "10.123.45.0/24";
    for (auto _ : state) console.show_line(item);
    console.flush();
    state.SetItemsProcessed(state.iterations());
  }
  ::close(null_device);
}
BENCHMARK(show_items);

}  // namespace
}  // namespace routecut

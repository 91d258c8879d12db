// Table reading over any bytes: the items that the driver's end tests and
// reads take from the file are those of the plain reading by the general
// rules (the scan byte by byte, then the value rule on the raw text), and
// the reading stops with the same error where the plain one does.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/run_time_error.h"
#include "files/files.h"
#include "finding.h"
#include "platform/simulated/simulated_machine.h"
#include "strings/string_store.h"
#include "testing/plain_conversion.h"

namespace {

constexpr std::string_view kTable = "C:\\ROUTES.TX_";
constexpr std::int16_t kChannel = 1;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view table(reinterpret_cast<const char*>(data), size);
  routecut::SimulatedMachine machine;
  machine.add_file(kTable, table);
  routecut::StringStore store;
  routecut::Files files(machine, store);
  files.open_file(kTable, routecut::ChannelMode::input, kChannel);

  std::vector<std::string> items;
  std::optional<routecut::ErrorNumber> error;
  try {
    while (files.end_of_file(kChannel) == 0) items.emplace_back(files.read_item(kChannel).view());
  } catch (const routecut::RunTimeError& failure) {
    error = failure.number();
  }
  const routecut::testing::PlainReading plain = routecut::testing::read_plainly(table);
  if (items != plain.items) routecut::fuzzing::finding("items differ from the plain reading");
  if (error != plain.error) routecut::fuzzing::finding("the reading stops otherwise");
  return 0;
}

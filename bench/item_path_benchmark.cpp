// The per-item path of the main loop: read an item of the table, reduce it,
// write it to the prefix list and show it on redirected standard output, on a
// system that serves the table from memory and throws every write away.
//
// The table is a few fixed lines over and over, or, when ROUTECUT_BENCH_TABLE
// names a file, that file (a generated table, whose varied lines the
// processor cannot learn to predict as it learns the fixed ones).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <compare>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "console/console.h"
#include "driver/reduce_item.h"
#include "files/files.h"
#include "strings/string_operations.h"
#include "testing/recording_dos.h"

namespace routecut {
namespace {

// Lines as a router lists its table: best paths, a multipath continuation
// with a blank network column, an AS set with commas, IPv6 with a wrapped next hop.
constexpr const char* kTableLines[] = {
    "*> 1.0.0.0          198.51.100.5           288             0 1299 9002 7018 9002 20509 i",
    "*                   198.51.100.17                          0 6939 7018 12956 20509 i",
    "*> 1.0.0.0/10       198.51.100.9           822             0 3356 43416 i",
    "*>i1.0.72.0/23      10.66.166.7            968    100      0 3356 267130 i",
    "*m 1.0.106.0/24     198.51.100.13           74             0 2914 40239 i",
    "*> 1.0.131.0/24     198.51.100.1           231             0 174 3257 24286 i",
    "*> 5.8.16.0/21      198.51.100.9                           0 3356 {64512,64533} ?",
    "*> 2001:db8:1200::/40",
    "                    fe80::1%GigabitEthernet0/0/0/1",
    "                                                 0             0 6939 58453 i",
};
constexpr std::int16_t kTable = 1;
constexpr std::int16_t kPrefixList = 2;
constexpr DosHandle kTableHandle = 5;
constexpr DosHandle kPrefixListHandle = 6;

// A system whose table file never ends: reads run round the table.
class TableDos : public RecordingDos {
 public:
  TableDos() {
    if (const char* file = std::getenv("ROUTECUT_BENCH_TABLE")) {
      std::ifstream in(file, std::ios::binary);
      table_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      if (table_.empty()) throw std::runtime_error(std::string("no table in ") + file);
      return;
    }
    for (int copy = 0; copy < 64; ++copy) {
      for (const char* line : kTableLines) table_ += std::string(line) + "\r\n";
    }
  }

  DosResult open(std::string_view path, DosAccess access) override {
    return {dos_error::kNone,
            path.ends_with(".TX_") || access == DosAccess::read ? kTableHandle : kPrefixListHandle};
  }
  DosResult device_information(DosHandle) override { return {dos_error::kNone, 0}; }
  std::optional<std::uint32_t> drive_free_space(std::uint8_t) override { return 1U << 30; }
  DosResult current_directory(std::uint8_t, std::string& directory) override {
    directory.clear();
    return {};
  }
  DosResult read(DosHandle, std::span<std::uint8_t> buffer) override {
    const std::size_t n = std::min(buffer.size(), table_.size() - position_);
    std::copy_n(table_.data() + position_, n, buffer.begin());
    position_ = (position_ + n) % table_.size();
    bytes_read_ += n;
    return {dos_error::kNone, static_cast<std::uint16_t>(n)};
  }
  DosResult write(DosHandle, std::span<const std::uint8_t> bytes) override {
    benchmark::DoNotOptimize(bytes.data());
    return {dos_error::kNone, static_cast<std::uint16_t>(bytes.size())};
  }

  [[nodiscard]] std::size_t bytes_read() const { return bytes_read_; }

 private:
  std::string table_;
  std::size_t position_ = 0;
  std::size_t bytes_read_ = 0;
};

struct ItemPath {
  TableDos dos;
  StringStore store;
  Files files{dos, store};
  Console console{dos, nullptr, nullptr, true};
  StringVariable current_item{store};

  ItemPath() {
    files.open_file("C:\\ROUTES.TX_", ChannelMode::input, kTable);
    files.open_file("C:\\ROUTES.TXT", ChannelMode::output, kPrefixList);
  }
};

void read_items(benchmark::State& state) {
  ItemPath path;
  for (auto _ : state) {
    string_assign(path.current_item, path.files.read_item(kTable));
    benchmark::DoNotOptimize(path.current_item.view().data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(path.dos.bytes_read()));
}
BENCHMARK(read_items);

void reduce_items(benchmark::State& state) {
  ItemPath path;
  StringVariable line(path.store);
  string_assign(line, StringValue(path.store, std::string_view(kTableLines[3])));
  for (auto _ : state) {
    string_assign(path.current_item, line);
    reduce_item(path.current_item);
    benchmark::DoNotOptimize(path.current_item.view().data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(reduce_items);

void write_and_show_items(benchmark::State& state) {
  ItemPath path;
  string_assign(path.current_item, StringValue(path.store, std::string_view("1.0.72.0/23")));
  for (auto _ : state) {
    path.files.write_line(kPrefixList, path.current_item);
    path.console.show_line(path.current_item.view());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(write_and_show_items);

// The whole loop body of the driver, less its break checks.
void item_path(benchmark::State& state) {
  ItemPath path;
  for (auto _ : state) {
    if (path.files.end_of_file(kTable) != 0) state.SkipWithError("the table ended");
    string_assign(path.current_item, path.files.read_item(kTable));
    reduce_item(path.current_item);
    if (std::is_neq(string_compare(path.current_item, ""))) {
      path.files.write_line(kPrefixList, path.current_item);
    }
    path.console.show_line(path.current_item.view());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(path.dos.bytes_read()));
}
BENCHMARK(item_path);

}  // namespace
}  // namespace routecut

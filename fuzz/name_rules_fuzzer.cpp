// The name rules over any name: a name either fails with 64 or 68, or gives
// a full path that keeps every rule (a drive that exists, upper case, no
// forbidden byte, 8.3 components, at most 128 characters, a wildcard in its
// last component marked), that is its own full path, and that the same name
// in other letter case gives too.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "errors/run_time_error.h"
#include "files/full_path.h"
#include "finding.h"
#include "platform/simulated/simulated_machine.h"

namespace {

using routecut::FullPath;
using routecut::fuzzing::finding;

using Outcome = std::variant<FullPath, routecut::ErrorNumber>;

Outcome full_path_of(routecut::Dos& dos, std::string_view name) {
  try {
    return routecut::make_full_path(dos, name);
  } catch (const routecut::RunTimeError& failure) {
    return failure.number();
  }
}

bool same(const Outcome& a, const Outcome& b) {
  if (a.index() != b.index()) return false;
  if (const auto* error = std::get_if<routecut::ErrorNumber>(&a)) {
    return *error == std::get<routecut::ErrorNumber>(b);
  }
  const FullPath& x = std::get<FullPath>(a);
  const FullPath& y = std::get<FullPath>(b);
  return x.path == y.path && x.wildcard == y.wildcard;
}

std::string with_case(std::string_view name, char from, char to) {
  std::string changed(name);
  for (char& c : changed) {
    if (c >= from && c <= static_cast<char>(from + 25)) c = static_cast<char>(c - from + to);
  }
  return changed;
}

bool forbidden(unsigned char byte) {
  return byte < 0x20 ||
         std::string_view("\"+,:;<=>[]|").find(static_cast<char>(byte)) != std::string_view::npos;
}

// One component between separators: at most 8 characters, then at most one
// period and 3 characters; "." and ".." are gone by now.
void check_component(std::string_view component) {
  const std::size_t period = component.find('.');
  const std::string_view base = component.substr(0, period);
  if (base.size() > 8) finding("a name part of more than 8 characters");
  if (period == std::string_view::npos) return;
  if (period == 0) finding("a component that begins with a period");
  const std::string_view extension = component.substr(period + 1);
  if (extension.size() > 3) finding("an extension of more than 3 characters");
  if (extension.find('.') != std::string_view::npos) finding("two periods in a component");
}

void check_path(const FullPath& full, char last_drive) {
  const std::string& path = full.path;
  if (path.size() > routecut::kMaxFullPathLength) finding("a full path of more than 128");
  if (path.size() < 3 || path[0] < 'A' || path[0] > last_drive || path[1] != ':' ||
      (path[2] != '\\' && path[2] != '/')) {
    finding("a full path that does not begin with a drive and its root");
  }
  bool wildcard = false;
  std::size_t start = 3;
  for (std::size_t i = 3; i <= path.size(); ++i) {
    const bool end = i == path.size();
    if (!end) {
      const auto byte = static_cast<unsigned char>(path[i]);
      if (byte >= 'a' && byte <= 'z') finding("a lower-case letter in a full path");
      if (forbidden(byte)) finding("a forbidden byte in a full path");
      if (byte == '*' || byte == '?') wildcard = true;
    }
    if (end || path[i] == '\\' || path[i] == '/') {
      check_component(std::string_view(path).substr(start, i - start));
      if (!end) wildcard = false;
      start = i + 1;
    }
  }
  // A wildcard that was typed beyond the extension is dropped but still marks the path.
  if (wildcard && !full.wildcard) finding("a wildcard in the last component is not marked");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  routecut::SimulatedMachine machine;
  machine.add_drive('A');
  machine.add_drive('D');
  if ((data[0] & 1) != 0) machine.set_current_directory('C', "WORK\\NET");
  const std::string_view name(reinterpret_cast<const char*>(data) + 1, size - 1);

  const Outcome outcome = full_path_of(machine, name);
  if (const auto* error = std::get_if<routecut::ErrorNumber>(&outcome)) {
    if (*error != routecut::error::kBadFileName && *error != routecut::error::kDeviceUnavailable) {
      finding("a name error other than 64 and 68");
    }
  } else {
    const FullPath& full = std::get<FullPath>(outcome);
    check_path(full, 'D');
    const Outcome again = full_path_of(machine, full.path);
    const auto* itself = std::get_if<FullPath>(&again);
    if (itself == nullptr || itself->path != full.path || (itself->wildcard && !full.wildcard)) {
      finding("a full path is not its own");
    }
  }
  if (!same(full_path_of(machine, with_case(name, 'a', 'A')), outcome) ||
      !same(full_path_of(machine, with_case(name, 'A', 'a')), outcome)) {
    finding("letter case changes the outcome");
  }
  return 0;
}

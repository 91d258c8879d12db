// The first parallel printer, as the printer echo of the console uses it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace routecut {

// The environment variable that names the printer on a host of today.
inline constexpr const char* kPrinterVariable = "ROUTECUT_PRINTER";

class Printer {
 public:
  Printer() = default;
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;
  virtual ~Printer() = default;

  // Prints the bytes as they are. On a device failure, the critical error
  // code the system would report for it (not ready, out of paper, write
  // fault); nothing when all went to the printer.
  [[nodiscard]] virtual std::optional<std::uint8_t> print(std::span<const std::uint8_t> bytes) = 0;
};

}  // namespace routecut

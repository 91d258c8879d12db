// A printer for tests: keeps what it is sent, or fails with a chosen
// critical error code.
#pragma once

#include <string>

#include "platform/printer.h"

namespace routecut {

class SimulatedPrinter : public Printer {
 public:
  std::optional<std::uint8_t> print(std::span<const std::uint8_t> bytes) override {
    if (failure_) return failure_;
    printed_.append(bytes.begin(), bytes.end());
    return std::nullopt;
  }

  void fail_with(std::uint8_t code) { failure_ = code; }
  [[nodiscard]] const std::string& printed() const { return printed_; }

 private:
  std::string printed_;
  std::optional<std::uint8_t> failure_;
};

}  // namespace routecut

// The input of a harness read a byte at a time, as the choices it makes: once
// the input is used up, every choice is 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace routecut::fuzzing {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  [[nodiscard]] bool more() const { return at_ < size_; }
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  // Two bytes, the first the higher.
  std::size_t number() {
    const std::size_t high = byte();
    return high << 8U | byte();
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace routecut::fuzzing

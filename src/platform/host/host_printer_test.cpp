#include "platform/host/host_printer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/dos.h"

namespace routecut {
namespace {

std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string contents(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class HostPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ =
        std::filesystem::temp_directory_path() / ("routecut_printer_" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory_);
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }
  std::filesystem::path directory_;
};

TEST_F(HostPrinterTest, WithoutATargetThePrinterIsNotReady) {
  for (const char* target : {static_cast<const char*>(nullptr), ""}) {
    HostPrinter printer(target);
    EXPECT_EQ(printer.print(bytes("x")), critical_error::kNotReady);
  }
  HostPrinter unreachable((directory_ / "missing" / "lpt1").c_str());
  EXPECT_EQ(unreachable.print(bytes("x")), critical_error::kNotReady);
}

TEST_F(HostPrinterTest, AFileTargetGetsTheBytesAppended) {
  const std::filesystem::path file = directory_ / "lpt1";
  std::ofstream(file) << "before\n";
  {
    HostPrinter printer(file.c_str());
    EXPECT_EQ(printer.print(bytes("a\tb\r\n")), std::nullopt);
    EXPECT_EQ(printer.print(bytes("\x07")), std::nullopt);
  }
  EXPECT_EQ(contents(file), "before\na\tb\r\n\x07");
}

TEST_F(HostPrinterTest, ACommandTargetGetsTheBytesOnItsInput) {
  const std::filesystem::path file = directory_ / "out";
  {
    HostPrinter printer(("|cat > '" + file.string() + "'").c_str());
    EXPECT_EQ(printer.print(bytes("page")), std::nullopt);
  }
  EXPECT_EQ(contents(file), "page");
}

TEST_F(HostPrinterTest, ACommandThatHasEndedIsAWriteFault) {
  HostPrinter printer("|exit 0");
  const std::string page(1 << 20, 'x');
  std::optional<std::uint8_t> failure;
  for (int attempt = 0; attempt < 4 && !failure; ++attempt) failure = printer.print(bytes(page));
  EXPECT_EQ(failure, critical_error::kWriteFault);
}

}  // namespace
}  // namespace routecut

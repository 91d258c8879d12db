/*
 * Prints to real files and through a real command, then reads back the bytes that arrived. Where a
 * result is read, the printer lives in an inner block, because its destructor must first close the
 * file or wait for the command. The process id in the file names keeps test processes running side
 * by side apart.
 */
#include "platform/windows/windows_printer.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/dos.h"

namespace routecut {
namespace {

// The span borrows the text's storage, so the text must outlive it, as string literals do.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(WindowsPrinter, AFileGetsThePrintedBytesAppended) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("routecut-printed-" + std::to_string(GetCurrentProcessId()));
  // Text that is already there shows that opening appends and does not empty the file.
  std::ofstream(file, std::ios::binary) << "before\r\n";
  {
    WindowsPrinter printer(file.string().c_str());
    EXPECT_EQ(printer.print(bytes_of("10.0.0.0/8\r\n")), std::nullopt);
    // A control byte and one above 0x7F must both arrive unconverted.
    EXPECT_EQ(printer.print(bytes_of("\x01\xB3\r\n")), std::nullopt);
  }
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
            "before\r\n10.0.0.0/8\r\n\x01\xB3\r\n");
  in.close();
  std::filesystem::remove(file);
}

TEST(WindowsPrinter, ACommandGetsThePrintedBytesOnItsInput) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("routecut-piped-" + std::to_string(GetCurrentProcessId()));
  {
    // The command copies its input into the file; the quotes allow for spaces in the path.
    WindowsPrinter printer(("|more > \"" + file.string() + "\"").c_str());
    EXPECT_EQ(printer.print(bytes_of("10.0.0.0/8\r\n")), std::nullopt);
    // Both prints must reach one command: a second one would start the file afresh through ">".
    EXPECT_EQ(printer.print(bytes_of("172.16.0.0/12\r\n")), std::nullopt);
  }
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "10.0.0.0/8\r\n172.16.0.0/12\r\n");
  in.close();
  std::filesystem::remove(file);
}

TEST(WindowsPrinter, APrinterThatCannotBeOpenedIsNotReady) {
  // Opening creates a missing file but not a missing folder, so this path fails.
  WindowsPrinter printer("C:\\routecut-no-such-folder\\PRINTED");
  EXPECT_EQ(printer.print(bytes_of("x")), critical_error::kNotReady);
}

}  // namespace
}  // namespace routecut

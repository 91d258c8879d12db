#include "platform/windows/windows_dos.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/windows/windows_text.h"

namespace routecut {
namespace {

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A fresh folder of the test's own as the current directory, removed at the end.
class WindowsDosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("routecut-" + std::to_string(GetCurrentProcessId()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }

  // The full path of a name in the folder, in the PC's character set.
  [[nodiscard]] std::string full(const std::string& name) const {
    return pc_name((folder_ / name).wstring());
  }
  void write_file(const std::string& name, const std::string& bytes) const {
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
  }
  [[nodiscard]] std::string read_file(const std::string& name) const {
    std::ifstream in(folder_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::filesystem::path folder_;
  std::filesystem::path previous_;
};

// A drive letter that names no drive here.
std::uint8_t missing_drive() {
  for (std::uint8_t drive = 25; drive > 0; --drive) {
    const std::wstring root{static_cast<wchar_t>(L'A' + drive), L':', L'\\'};
    if (GetDriveTypeW(root.c_str()) == DRIVE_NO_ROOT_DIR) return drive;
  }
  return 0;
}

TEST_F(WindowsDosTest, TheCurrentDriveAndDirectoryAreTheProcesss) {
  WindowsDos dos;
  const std::wstring current = std::filesystem::current_path().wstring();
  const std::uint8_t drive = dos.current_drive();
  EXPECT_EQ(L'A' + drive, std::towupper(current[0]));
  std::string directory;
  ASSERT_FALSE(dos.current_directory(drive, directory).failed());
  EXPECT_EQ(directory, pc_name(current.substr(3)));
  EXPECT_TRUE(dos.drive_free_space(drive).has_value());
}

// Windows keeps each other drive's current directory in the variable "=X:".
TEST_F(WindowsDosTest, AnotherDrivesDirectoryIsTheOneWindowsKeepsForIt) {
  WindowsDos dos;
  const std::uint8_t current = dos.current_drive();
  std::optional<std::uint8_t> other;
  for (std::uint8_t drive = 0; drive < 26 && !other; ++drive) {
    if (drive != current && dos.drive_free_space(drive)) other = drive;
  }
  if (!other) GTEST_SKIP() << "no drive beside the current one";
  const wchar_t letter = static_cast<wchar_t>(L'A' + *other);
  const std::wstring variable{L'=', letter, L':'};
  ASSERT_NE(
      SetEnvironmentVariableW(variable.c_str(), (std::wstring{letter} + L":\\NET\\BGP").c_str()),
      0);
  std::string directory;
  EXPECT_FALSE(dos.current_directory(*other, directory).failed());
  EXPECT_EQ(directory, "NET\\BGP");
  SetEnvironmentVariableW(variable.c_str(), nullptr);
  EXPECT_FALSE(dos.current_directory(*other, directory).failed());
  EXPECT_EQ(directory, "");
}

TEST_F(WindowsDosTest, ADriveWithNothingBehindItIsInvalid) {
  WindowsDos dos;
  const std::uint8_t drive = missing_drive();
  ASSERT_NE(drive, 0) << "every drive letter is taken";
  std::string directory = "unchanged";
  EXPECT_EQ(dos.current_directory(drive, directory).error, dos_error::kInvalidDrive);
  EXPECT_EQ(dos.extended_error(), dos_error::kInvalidDrive);
  EXPECT_FALSE(dos.drive_free_space(drive).has_value());
}

TEST_F(WindowsDosTest, FilesAreWrittenReadCutAndFoundWithoutRegardToCase) {
  WindowsDos dos;
  const DosResult created = dos.create(full("NEW.TXT"));
  ASSERT_FALSE(created.failed());
  EXPECT_EQ(created.value, kFirstWindowsFileHandle);
  EXPECT_EQ(dos.write(created.value, bytes_of("10.0.0.0/8\r\n")).value, 12);
  // A write of nothing cuts the file where it stands: at its end, nothing goes.
  EXPECT_FALSE(dos.write(created.value, {}).failed());
  EXPECT_EQ(dos.seek_end(created.value).value, 12);
  EXPECT_EQ(dos.device_information(created.value).value, dos.current_drive());
  ASSERT_FALSE(dos.close(created.value).failed());
  EXPECT_EQ(read_file("NEW.TXT"), "10.0.0.0/8\r\n");

  const DosResult opened = dos.open(full("new.txt"), DosAccess::read);
  ASSERT_FALSE(opened.failed());
  std::vector<std::uint8_t> buffer(64);
  EXPECT_EQ(dos.read(opened.value, buffer).value, 12);
  EXPECT_EQ(dos.read(opened.value, buffer).value, 0);
  EXPECT_FALSE(dos.close(opened.value).failed());
  EXPECT_EQ(dos.close(opened.value).error, dos_error::kInvalidHandle);

  // Creating an existing file empties it.
  const DosResult again = dos.create(full("New.Txt"));
  ASSERT_FALSE(again.failed());
  EXPECT_FALSE(dos.close(again.value).failed());
  EXPECT_EQ(read_file("NEW.TXT"), "");
}

TEST_F(WindowsDosTest, RenameNeverReplaces) {
  WindowsDos dos;
  write_file("ROUTES.TXT", "table");
  write_file("ROUTES.TX_", "backup");
  struct Case {
    const char* from;
    const char* to;
    std::uint16_t error;
  };
  const Case cases[] = {
      {"ROUTES.TXT", "ROUTES.TX_", dos_error::kAccessDenied},
      {"ROUTES.TXT", "routes.tx_", dos_error::kAccessDenied},
      {"ROUTES.TXT", "ROUTES.TXT", dos_error::kAccessDenied},
      {"ROUTES.TXT", "routes.txt", dos_error::kAccessDenied},
      {"MISSING.TXT", "OTHER.TXT", dos_error::kFileNotFound},
      {"NOWHERE\\ROUTES.TXT", "OTHER.TXT", dos_error::kPathNotFound},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dos.rename(full(c.from), full(c.to)).error, c.error) << c.from << " " << c.to;
  }
  EXPECT_EQ(read_file("ROUTES.TXT"), "table");
  EXPECT_EQ(read_file("ROUTES.TX_"), "backup");
  std::filesystem::remove(folder_ / "ROUTES.TX_");
  EXPECT_FALSE(dos.rename(full("routes.txt"), full("ROUTES.TX_")).failed());
  EXPECT_EQ(read_file("ROUTES.TX_"), "table");
  EXPECT_FALSE(std::filesystem::exists(folder_ / "ROUTES.TXT"));
}

TEST_F(WindowsDosTest, OpeningFailsWithTheSystemsCodes) {
  WindowsDos dos;
  std::filesystem::create_directory(folder_ / "NET");
  write_file("LOCKED.TXT", "x");
  // Another process holds the file and shares it with nobody.
  HANDLE held = CreateFileW((folder_ / "LOCKED.TXT").c_str(), GENERIC_READ, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  struct Case {
    const char* name;
    std::uint16_t error;
    std::uint16_t extended;
  };
  const Case cases[] = {
      {"MISSING.TXT", dos_error::kFileNotFound, dos_error::kFileNotFound},
      {"NOWHERE\\ROUTES.TXT", dos_error::kPathNotFound, dos_error::kPathNotFound},
      {"NET", dos_error::kAccessDenied, dos_error::kAccessDenied},
      {"LOCKED.TXT", dos_error::kAccessDenied, dos_error::kSharingViolation},
  };
  for (const Case& c : cases) {
    const DosResult result = dos.open(full(c.name), DosAccess::read);
    EXPECT_EQ(result.error, c.error) << c.name;
    EXPECT_EQ(dos.extended_error(), c.extended) << c.name;
  }
  CloseHandle(held);
}

// A read of standard input that fails as Windows fails it: a pipe whose
// writer has gone and the end of a file are the end of the input; anything
// else is a failure.
TEST_F(WindowsDosTest, ABrokenPipeOnStandardInputIsItsEnd) {
  struct Case {
    DWORD failure;
    std::uint16_t error;
  };
  const Case cases[] = {
      {ERROR_BROKEN_PIPE, dos_error::kNone},
      {ERROR_HANDLE_EOF, dos_error::kNone},
      {ERROR_ACCESS_DENIED, dos_error::kAccessDenied},
  };
  for (const Case& c : cases) {
    static DWORD failure = 0;
    failure = c.failure;
    WindowsDos dos;
    dos.replace_read_call([](void*, void*, unsigned long, unsigned long* got) {
      *got = 0;
      SetLastError(failure);
      return 0;
    });
    std::vector<std::uint8_t> buffer(512);
    const DosResult result = dos.read(kStandardInput, buffer);
    EXPECT_EQ(result.error, c.error) << c.failure;
    EXPECT_EQ(result.value, 0) << c.failure;
  }
}

TEST_F(WindowsDosTest, TheHandleTableHoldsTwentyHandles) {
  WindowsDos dos;
  write_file("A.TXT", "a");
  std::vector<DosHandle> handles;
  for (std::size_t at = kFirstWindowsFileHandle; at < kWindowsHandleTableSize; ++at) {
    const DosResult opened = dos.open(full("A.TXT"), DosAccess::read);
    ASSERT_FALSE(opened.failed()) << at;
    EXPECT_EQ(opened.value, at);
    handles.push_back(opened.value);
  }
  EXPECT_EQ(dos.open(full("A.TXT"), DosAccess::read).error, dos_error::kTooManyOpenFiles);
  // The lowest free handle comes first.
  ASSERT_FALSE(dos.close(handles[2]).failed());
  EXPECT_EQ(dos.open(full("A.TXT"), DosAccess::read).value, handles[2]);
}

TEST_F(WindowsDosTest, DevicesAreCharacterDevicesWithARawMode) {
  WindowsDos dos;
  const DosResult null_device = dos.open("NUL", DosAccess::write);
  ASSERT_FALSE(null_device.failed());
  const std::uint16_t word = dos.device_information(null_device.value).value;
  EXPECT_EQ(
      word & (device_info::kCharacterDevice | device_info::kConsoleOutput | device_info::kRawMode),
      device_info::kCharacterDevice);
  ASSERT_FALSE(dos.set_raw_mode(null_device.value).failed());
  EXPECT_NE(dos.device_information(null_device.value).value & device_info::kRawMode, 0);
  EXPECT_EQ(dos.write(null_device.value, bytes_of("gone")).value, 4);
  EXPECT_FALSE(dos.seek_end(null_device.value).failed());

  const DosResult file = dos.create(full("F.TXT"));
  EXPECT_EQ(dos.set_raw_mode(file.value).error, dos_error::kAccessDenied);
  EXPECT_EQ(dos.device_information(kWindowsHandleTableSize - 1).error, dos_error::kInvalidHandle);
}

}  // namespace
}  // namespace routecut

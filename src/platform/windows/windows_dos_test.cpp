#include "platform/windows/windows_dos.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cwctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos_contract_test.h"
#include "platform/windows/windows_text.h"

namespace routecut {
namespace {

// A fresh folder of the test's own as the current directory, removed at the end.
class WindowsTestFolder {
 public:
  WindowsTestFolder()
      : path_(std::filesystem::temp_directory_path() /
              ("routecut-" + std::to_string(GetCurrentProcessId()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name())),
        previous_(std::filesystem::current_path()) {
    std::filesystem::create_directories(path_);
    std::filesystem::current_path(path_);
  }
  WindowsTestFolder(const WindowsTestFolder&) = delete;
  WindowsTestFolder& operator=(const WindowsTestFolder&) = delete;
  ~WindowsTestFolder() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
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

// Windows for the seam's contract: the folder is the test's own, on the drive
// it lies on.
class WindowsContractMachine {
 public:
  Dos& dos() { return dos_; }
  // The full path in the PC's character set.
  [[nodiscard]] std::string path(const std::string& name) const {
    return pc_name((folder_.path() / name).wstring());
  }
  void plant(const std::string& name, std::string_view bytes) const {
    std::ofstream(folder_.path() / name, std::ios::binary) << bytes;
  }
  void make_folder(const std::string& name) const {
    std::filesystem::create_directory(folder_.path() / name);
  }
  [[nodiscard]] std::optional<std::string> contents(const std::string& name) const {
    if (!std::filesystem::is_regular_file(folder_.path() / name)) return std::nullopt;
    std::ifstream in(folder_.path() / name, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  [[nodiscard]] std::map<std::string, std::string> tree() const {
    std::map<std::string, std::string> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_.path())) {
      const std::string name = entry.path().lexically_relative(folder_.path()).string();
      tree[name] = entry.is_regular_file() ? contents(name).value_or("") : "folder";
    }
    return tree;
  }
  [[nodiscard]] std::uint8_t drive() const {
    return static_cast<std::uint8_t>(std::towupper(folder_.path().wstring()[0]) - L'A');
  }
  [[nodiscard]] static std::uint8_t missing_drive() { return routecut::missing_drive(); }
  // On a drive beside the folder's, or a missing one, in a folder that is not
  // there: a rename that went through would find no place to move the file to.
  [[nodiscard]] std::string path_on_other_drive(const std::string& name) {
    std::uint8_t other = missing_drive();
    for (std::uint8_t drive = 0; drive < 26; ++drive) {
      if (drive != this->drive() && dos_.drive_free_space(drive)) other = drive;
    }
    return std::string{static_cast<char>('A' + other), ':', '\\'} + "ROUTECUT.NOT\\" + name;
  }
  std::optional<DosHandle> open_device() {
    const DosResult opened = dos_.open("NUL", DosAccess::write);
    if (opened.failed()) return std::nullopt;
    return opened.value;
  }
  // Held by a handle that shares the file with nobody.
  bool hold(const std::string& name) {
    plant(name, "held");
    HANDLE held = CreateFileW((folder_.path() / name).c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) return false;
    held_.reset(held);
    return true;
  }
  static bool make_small_disk(const std::string& /*name*/) { return false; }
  static bool make_protected_disk(const std::string& /*name*/, const std::string& /*file*/,
                                  std::string_view /*bytes*/) {
    return false;
  }

 private:
  WindowsTestFolder folder_;
  WindowsDos dos_;
  std::unique_ptr<void, decltype(&CloseHandle)> held_{nullptr, &CloseHandle};
};

INSTANTIATE_TYPED_TEST_SUITE_P(Windows, DosContract, WindowsContractMachine);

class WindowsDosTest : public ::testing::Test {
 protected:
  WindowsTestFolder folder;
};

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

// Unlike the POSIX host, which makes the upper-case name beside a name
// spelled otherwise, Windows takes the file that is there.
TEST_F(WindowsDosTest, CreatingInAnotherCaseEmptiesTheFileThere) {
  WindowsDos dos;
  std::ofstream(folder.path() / "New.Txt", std::ios::binary) << "old";
  const DosResult created = dos.create(pc_name((folder.path() / "NEW.TXT").wstring()));
  ASSERT_FALSE(created.failed());
  EXPECT_FALSE(dos.close(created.value).failed());
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"New.Txt"});
  EXPECT_EQ(std::filesystem::file_size(folder.path() / "New.Txt"), 0U);
}

// Unlike a running program on a POSIX host, a file held without sharing cannot
// even be read.
TEST_F(WindowsDosTest, AFileHeldWithoutSharingCannotBeReadEither) {
  WindowsDos dos;
  std::ofstream(folder.path() / "LOCKED.TXT", std::ios::binary) << "x";
  HANDLE held = CreateFileW((folder.path() / "LOCKED.TXT").c_str(), GENERIC_READ, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const DosResult opened =
      dos.open(pc_name((folder.path() / "LOCKED.TXT").wstring()), DosAccess::read);
  EXPECT_EQ(opened.error, dos_error::kAccessDenied);
  EXPECT_EQ(dos.extended_error(), dos_error::kSharingViolation);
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

}  // namespace
}  // namespace routecut

// routecut.exe, started beside this test, stopped by a Ctrl+Break event in
// the middle of a large table.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace routecut {
namespace {

// What the program is expected to print before its first prefix. Only the length is used, as the
// offset in the output where the list of prefixes begins.
const std::string kAsked =
    "The input file will be renameed to *.TX_\r\n"
    "The input file name must be in 8.3 Dos format.\r\n"
    "The bgp table file specification = ? ROUTES.TXT\r\n";

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path beside_this_test(const wchar_t* name) {
  std::wstring own(MAX_PATH, L'\0');
  own.resize(GetModuleFileNameW(nullptr, own.data(), static_cast<DWORD>(own.size())));
  return std::filesystem::path(own).parent_path() / name;
}

// The inherit flag lets the child use the handle as a standard stream. Sharing for reading and
// writing lets the test look at the file while the child still writes to it.
HANDLE inheritable(const std::filesystem::path& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(WindowsBreak, ACtrlBreakEventIsABreak) {
  const std::filesystem::path program = beside_this_test(L"routecut.exe");
  ASSERT_TRUE(std::filesystem::exists(program)) << program;
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("routecut-break-" + std::to_string(GetCurrentProcessId()));
  std::filesystem::create_directories(folder);
  std::string table;
  std::string prefixes;
  for (int i = 0; i < 300000; ++i) {
    const std::string network = std::to_string(10 + i / 65536) + "." +
                                std::to_string(i / 256 % 256) + "." + std::to_string(i % 256) +
                                ".0/24";
    table += "*> " + network + "       192.0.2.1                0             0 64500 i\r\n";
    prefixes += network + "\r\n";
  }
  std::ofstream(folder / "ROUTES.TXT", std::ios::binary) << table;
  std::ofstream(folder / "reply", std::ios::binary) << "ROUTES.TXT\r";

  HANDLE input = inheritable(folder / "reply", GENERIC_READ, OPEN_EXISTING);
  HANDLE output = inheritable(folder / "out", GENERIC_WRITE, CREATE_ALWAYS);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = output;
  PROCESS_INFORMATION process{};
  std::wstring command_line = L"\"" + program.wstring() + L"\"";
  // The new process group makes the child's process id a group id as well, so the event sent below
  // reaches the child and not this test.
  ASSERT_TRUE(CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                             CREATE_NEW_PROCESS_GROUP, nullptr, folder.c_str(), &startup,
                             &process));
  CloseHandle(input);
  CloseHandle(output);
  // The full list is at least 3.9 million bytes, so a break after 100000 of them falls well inside
  // it. The wait gives up after 2000 naps of 5 ms.
  for (int tries = 0;
       tries < 2000 && std::filesystem::file_size(folder / "out") < kAsked.size() + 100000;
       ++tries) {
    Sleep(5);
  }
  // The result is judged only after the clean-up, so that a skipped test leaves neither a process
  // nor a folder behind.
  const bool sent = GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, process.dwProcessId) != 0;
  if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 99);
    ADD_FAILURE() << "routecut.exe did not end";
  }
  DWORD exit_code = 99;
  GetExitCodeProcess(process.hProcess, &exit_code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  const std::string out = read_file(folder / "out");
  const std::string written = read_file(folder / "ROUTES.TXT");
  const std::string backup = read_file(folder / "ROUTES.TX_");
  std::filesystem::remove_all(folder);
  if (!sent) GTEST_SKIP() << "no console to send the event through";

  EXPECT_EQ(exit_code, 0U);
  // Without this the subtractions below could wrap round; 9 is the two bytes of CR LF and the
  // seven of *Break*.
  ASSERT_GE(out.size(), kAsked.size() + 9);
  EXPECT_EQ(out.substr(out.size() - 9), "\r\n*Break*");
  // Taking off 7, not 9, leaves the CR LF that ends the last prefix shown, so the text can be
  // compared with whole lines.
  const std::string shown = out.substr(kAsked.size(), out.size() - kAsked.size() - 7);
  EXPECT_LT(shown.size(), prefixes.size()) << "the break came after the end";
  EXPECT_EQ(prefixes.substr(0, shown.size()), shown);
  // A break met between writing an item and showing it leaves that one line
  // written but not shown.
  const std::size_t next_line_end = prefixes.find("\r\n", shown.size());
  EXPECT_TRUE(written == shown || written == prefixes.substr(0, next_line_end + 2))
      << written.size() << " " << shown.size();
  EXPECT_EQ(backup, table);
}

}  // namespace
}  // namespace routecut

#include "files/full_path.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/file_fixture.h"

namespace routecut {
namespace {

// Drives A:, C: and D:; C: is current, in \WORK; A: is in \NET\X; D: is at its root.
class FullPathTest : public FileTest {
 protected:
  FullPathTest() {
    machine.add_drive('A');
    machine.add_drive('D');
    machine.set_current_directory('C', "WORK");
    machine.set_current_directory('A', "NET\\X");
  }
};

TEST_F(FullPathTest, NamesBecomeFullPaths) {
  struct Case {
    std::string name;
    std::string path;
    bool wildcard;
  };
  const std::string eight = "AAAAAAAA\\";
  std::string longest = "\\";  // 3 + 13 * 9 + 8 = 128 characters
  for (int i = 0; i < 13; ++i) longest += eight;
  longest += "BBBBBBBB";
  const Case cases[] = {
      {"routes.txt", "C:\\WORK\\ROUTES.TXT", false},
      {"d:x.y", "D:\\X.Y", false},
      {"a:file", "A:\\NET\\X\\FILE", false},
      {"C:", "C:\\WORK\\", false},
      {"D:", "D:\\", false},
      {"\\abc", "C:\\ABC", false},
      {"c:\\abc", "C:\\ABC", false},
      {"/abc/def", "C:/ABC/DEF", false},  // separators are kept as typed
      {"sub\\name", "C:\\WORK\\SUB\\NAME", false},
      {"ROUTETABLE", "C:\\WORK\\ROUTETAB.LE", false},
      {"ROUTINGTABLE", "C:\\WORK\\ROUTINGT.ABL", false},
      {"ROUTES.TEXT", "C:\\WORK\\ROUTES.TEX", false},
      {"routes.", "C:\\WORK\\ROUTES.", false},
      {"longdirectory\\x", "C:\\WORK\\LONGDIRE.CTO\\X", false},
      {"caf\xe9.txt", "C:\\WORK\\CAF\xe9.TXT", false},  // only a to z change case
      {".\\x", "C:\\WORK\\X", false},
      {"..\\x", "C:\\X", false},
      {"a\\b\\..\\..\\x", "C:\\WORK\\X", false},
      {"sub\\.", "C:\\WORK\\SUB\\", false},
      {"sub\\..", "C:\\WORK\\", false},
      {"..", "C:\\", false},
      {"a:..\\..\\y", "A:\\Y", false},
      {"*.txt", "C:\\WORK\\*.TXT", true},
      {"x\\a?c", "C:\\WORK\\X\\A?C", true},
      {"dir?\\x", "C:\\WORK\\DIR?\\X", false},        // the mark is the last component's only
      {"ROUTES.TXT*", "C:\\WORK\\ROUTES.TXT", true},  // marked though the asterisk is dropped
      {longest, "C:" + longest, false},
  };
  for (const Case& c : cases) {
    const FullPath full = make_full_path(machine, c.name);
    EXPECT_EQ(full.path, c.path) << c.name;
    EXPECT_EQ(full.wildcard, c.wildcard) << c.name;
  }
}

TEST_F(FullPathTest, BadNamesAndMissingDrivesAreRefused) {
  struct Case {
    std::string name;
    ErrorNumber error;
  };
  std::string too_long = "\\";  // one character beyond the longest full path
  for (int i = 0; i < 13; ++i) too_long += "AAAAAAAA\\";
  too_long += "BBBBBBBB.";
  const Case cases[] = {
      {"z:x", error::kDeviceUnavailable},
      {"1:x", error::kDeviceUnavailable},
      {"B:", error::kDeviceUnavailable},
      {"ROUTETABLE.TXT", error::kBadFileName},  // the automatic period came first
      {"A.B.C", error::kBadFileName},
      {"ROUTES..TX_", error::kBadFileName},
      {".TX_", error::kBadFileName},
      {"...", error::kBadFileName},
      {"..x", error::kBadFileName},
      {"sub\\.x", error::kBadFileName},
      {"\\..", error::kBadFileName},
      {"d:..", error::kBadFileName},
      {"..\\..\\x", error::kBadFileName},
      {"ab:c", error::kBadFileName},
      {"ROUTES.TXT+", error::kBadFileName},  // a dropped byte is still checked
      {std::string("a\0b", 3), error::kBadFileName},
      {too_long, error::kBadFileName},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of([&] { (void)make_full_path(machine, c.name); }), c.error) << c.name;
  }
  for (const char forbidden : std::string("\"+,:;<=>[]|\t\x1f")) {
    EXPECT_EQ(error_of([&] { (void)make_full_path(machine, std::string("ab") + forbidden); }),
              error::kBadFileName)
        << static_cast<int>(forbidden);
  }
}

TEST_F(FullPathTest, OnlyTheLettersAToZChangeCase) {
  // The bytes beside the range, 0x40 and 0x60 before it and 0x7B after it, stay.
  EXPECT_EQ(make_full_path(machine, "az@`{~.za").path, "C:\\WORK\\AZ@`{~.ZA");
  EXPECT_EQ(make_full_path(machine, "\\z\\a").path, "C:\\Z\\A");
  machine.add_drive('Z');
  EXPECT_EQ(make_full_path(machine, "z:x").path, "Z:\\X");
  EXPECT_EQ(make_full_path(machine, "a:\\x").path, "A:\\X");
}

TEST_F(FullPathTest, ACurrentDirectoryTheSystemCannotGiveIsAnUnavailableDevice) {
  machine.inject({.call = SimulatedCall::current_directory, .error = dos_error::kInvalidDrive});
  EXPECT_EQ(error_of([&] { (void)make_full_path(machine, "x"); }), error::kDeviceUnavailable);
  // A name that starts at the root does not need the current directory.
  machine.inject({.call = SimulatedCall::current_directory, .error = dos_error::kInvalidDrive});
  EXPECT_EQ(make_full_path(machine, "\\x").path, "C:\\X");
}

}  // namespace
}  // namespace routecut

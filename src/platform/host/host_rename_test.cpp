#include "platform/host/host_rename.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <string>

#include "testing/host/temporary_folder.h"

namespace routecut {
namespace {

struct Rename {
  const char* name;
  // cppcheck-suppress unusedStructMember ; called through GetParam()
  int (*rename)(int, const std::string&, int, const std::string&);
};

// The test runner shows a parameter in the test's full name: its name, never
// the bytes of its pointer, which change with every build.
void PrintTo(const Rename& rename, std::ostream* out) {
  *out << rename.name;
}

class HostRenameTest : public ::testing::TestWithParam<Rename> {
 protected:
  [[nodiscard]] int rename(const std::string& from, const std::string& to) const {
    return GetParam().rename(AT_FDCWD, folder.at(from), AT_FDCWD, folder.at(to));
  }

  HostTemporaryFolder folder;
};

TEST_P(HostRenameTest, MovesTheFileWithItsContents) {
  folder.write_file("a.txt", "abc");
  folder.make_folder("sub");
  EXPECT_EQ(rename("a.txt", "sub/B.TXT"), 0);
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"sub"});
  EXPECT_EQ(folder.read_file("sub/B.TXT"), "abc");
}

TEST_P(HostRenameTest, NeverReplacesAFileAndLeavesBothAsTheyWere) {
  folder.write_file("A", "old");
  folder.write_file("B", "kept");
  // A link that leads nowhere is an entry all the same.
  ASSERT_EQ(::symlink("NONE", folder.at("L").c_str()), 0);
  EXPECT_EQ(rename("A", "B"), EEXIST);
  EXPECT_EQ(rename("A", "A"), EEXIST);
  EXPECT_EQ(rename("A", "L"), EEXIST);
  EXPECT_EQ(rename("NONE", "C"), ENOENT);
  EXPECT_EQ(folder.read_file("A"), "old");
  EXPECT_EQ(folder.read_file("B"), "kept");
  EXPECT_EQ(folder.entries(), (std::vector<std::string>{"A", "B", "L"}));
}

INSTANTIATE_TEST_SUITE_P(AtomicAndByLink, HostRenameTest,
                         ::testing::Values(Rename{"NoReplace", &rename_no_replace},
                                           Rename{"ByLink", &rename_by_link},
                                           Rename{"AfterLook", &rename_after_look}),
                         [](const ::testing::TestParamInfo<Rename>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace routecut

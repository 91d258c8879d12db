#include "platform/host/host_rename.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/host/host_temporary_folder.h"

namespace routecut {
namespace {

using Rename = int (*)(const std::string&, const std::string&);

class HostRenameTest : public ::testing::TestWithParam<Rename> {
 protected:
  HostTemporaryFolder folder;
};

TEST_P(HostRenameTest, MovesTheFileWithItsContents) {
  folder.write_file("a.txt", "abc");
  folder.make_folder("sub");
  EXPECT_EQ(GetParam()(folder.at("a.txt"), folder.at("sub/B.TXT")), 0);
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"sub"});
  EXPECT_EQ(folder.read_file("sub/B.TXT"), "abc");
}

TEST_P(HostRenameTest, NeverReplacesAFileAndLeavesBothAsTheyWere) {
  folder.write_file("A", "old");
  folder.write_file("B", "kept");
  EXPECT_EQ(GetParam()(folder.at("A"), folder.at("B")), EEXIST);
  EXPECT_EQ(GetParam()(folder.at("A"), folder.at("A")), EEXIST);
  EXPECT_EQ(GetParam()(folder.at("NONE"), folder.at("C")), ENOENT);
  EXPECT_EQ(folder.read_file("A"), "old");
  EXPECT_EQ(folder.read_file("B"), "kept");
  EXPECT_EQ(folder.entries(), (std::vector<std::string>{"A", "B"}));
}

INSTANTIATE_TEST_SUITE_P(AtomicAndByLink, HostRenameTest,
                         ::testing::Values(&rename_no_replace, &rename_by_link));

}  // namespace
}  // namespace routecut
